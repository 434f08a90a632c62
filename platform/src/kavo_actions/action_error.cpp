/*
 * Builds action errors through a factory for each kind and turns them into text. display() chooses
 * the wording by kind and reads fields that the matching factory filled, so the two must change
 * together. The detail field has no fixed meaning: it may hold a reader's error, a reason or an
 * operation type, depending on the kind.
 */
#include <kavo_actions/action_error.hpp>

#include <utility>

namespace kavo_actions {

ActionError ActionError::serialization(std::string json_error) {
  ActionError error;
  error.kind = Kind::serialization;
  error.detail = std::move(json_error);
  return error;
}

ActionError ActionError::undecodable_payload(std::string action_namespace, std::string reader_error) {
  ActionError error;
  error.kind = Kind::undecodable_payload;
  error.action_namespace = std::move(action_namespace);
  error.detail = std::move(reader_error);
  return error;
}

// display() shows this message with nothing around it, so it has to make sense by itself.
ActionError ActionError::refused(std::string message) {
  ActionError error;
  error.kind = Kind::refused;
  error.detail = std::move(message);
  return error;
}

ActionError ActionError::document(std::string document_error) {
  ActionError error;
  error.kind = Kind::document;
  error.detail = std::move(document_error);
  return error;
}

ActionError ActionError::invalid_arguments(std::string action_id, std::string reason) {
  ActionError error;
  error.kind = Kind::invalid_arguments;
  error.action_id = std::move(action_id);
  error.detail = std::move(reason);
  return error;
}

// Leaves detail empty, as the two ids make up the whole message.
ActionError ActionError::not_found(std::string resource_id, std::string action_id) {
  ActionError error;
  error.kind = Kind::not_found;
  error.resource_id = std::move(resource_id);
  error.action_id = std::move(action_id);
  return error;
}

// The id is kept for code that inspects the error; display() gives a fixed message without it.
ActionError ActionError::needs_confirmation(std::string action_id) {
  ActionError error;
  error.kind = Kind::needs_confirmation;
  error.action_id = std::move(action_id);
  return error;
}

// The declared type goes into operation_type and the produced one into detail. Swapping them would
// still compile but turn the message round: declared "set" and produced "get" must read as type
// "get" where "set" was declared.
ActionError ActionError::operation_type_mismatch(std::string declared, std::string produced) {
  ActionError error;
  error.kind = Kind::operation_type_mismatch;
  error.operation_type = std::move(declared);
  error.detail = std::move(produced);
  return error;
}

std::string ActionError::display() const {
  switch (kind) {
  case Kind::serialization:
    return "could not serialize the action: " + detail;
  case Kind::undecodable_payload:
    return "could not decode the payload of \"" + action_namespace + "\": " + detail;
  case Kind::refused:
    return detail;
  case Kind::document:
    return "the state document refused the change: " + detail;
  case Kind::invalid_arguments:
    return "invalid arguments for action \"" + action_id + "\": " + detail;
  case Kind::not_found:
    return "resource \"" + resource_id + "\" has no action \"" + action_id + "\"";
  case Kind::needs_confirmation:
    return needs_confirmation_message;
  case Kind::operation_type_mismatch:
    return "the action produced an operation of type \"" + detail + "\" where \"" + operation_type + "\" was declared";
  }
  // Reached only by a value outside the listed kinds. Leaving out a default label lets compilers
  // warn when a new kind has no case.
  return detail;
}

} // namespace kavo_actions

#pragma once
// A visitor over a widget's children: a non-owning reference to a callable,
// so the visitor's state lives on the caller's stack and no allocation is made.

#include <kavo_ui/fwd.hpp>

#include <concepts>
#include <memory>
#include <type_traits>

namespace kavo_ui {

class ChildVisitor {
public:
  // The callable must outlive the call that receives the visitor (a lambda
  // written in the call itself does).
  template <class F>
  requires(!std::same_as<std::remove_cvref_t<F>, ChildVisitor> && std::invocable<F&, const Widget&>)
      ChildVisitor(F&& callable) // NOLINT: implicit, so a lambda can be passed directly
      : object(const_cast<void*>(static_cast<const void*>(std::addressof(callable)))),
        call([](void* o, const Widget& child) { (*static_cast<std::remove_reference_t<F>*>(o))(child); }) {}

  void operator()(const Widget& child) const { call(object, child); }

private:
  void* object;
  void (*call)(void*, const Widget&);
};

} // namespace kavo_ui

# Libraries from Debian packages; scripts/lib/packages.sh installs them.
find_package(GTest REQUIRED)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
if(KAVO_BENCH)
  find_package(benchmark REQUIRED)
endif()

# Helpers shared by every test executable (temporary folders, log capture …).
add_library(kavo_test_support INTERFACE)
target_include_directories(kavo_test_support INTERFACE ${PROJECT_SOURCE_DIR}/testing)

find_package(nlohmann_json REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n)
# The relay configuration file of the relay stand-in.
find_package(tomlplusplus REQUIRED)
# The XKB rules file of the keyboard layout list.
pkg_check_modules(EXPAT REQUIRED IMPORTED_TARGET expat)
# Drawing and text of the toolkit's renderer.
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
# QR codes of the toolkit's QR widget.
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
# The window: SDL2's software framebuffer on X11, and Xlib for the X server's Xft.dpi.
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
# The secret vault's encryption.
find_package(OpenSSL REQUIRED)
# The HTTPS client of the account probe and the URL parser of provider
# endpoints: headers only, the library is opened when first used.
find_package(CURL REQUIRED)

# Imported targets for every outside library, all from Debian packages
# (scripts/install-deps.sh installs them).
find_package(PkgConfig REQUIRED)

pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(LCMS2 REQUIRED IMPORTED_TARGET lcms2)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(TOMLPP REQUIRED IMPORTED_TARGET tomlplusplus)
pkg_check_modules(HTTPLIB IMPORTED_TARGET cpp-httplib)
# Installed outline fonts for lettering: found, read and shaped.
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(FREETYPE2 REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
pkg_check_modules(JEMALLOC REQUIRED IMPORTED_TARGET jemalloc)

find_package(GEOS 3.11 REQUIRED CONFIG)          # GEOS::geos_c
find_package(nlohmann_json 3 REQUIRED)          # nlohmann_json::nlohmann_json
find_package(OpenSSL REQUIRED)                  # OpenSSL::Crypto
find_package(Boost 1.74 REQUIRED COMPONENTS graph)
find_package(Threads REQUIRED)

if(VELUNDA_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(VELUNDA_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
if(VELUNDA_BUILD_GUI)
  find_package(wxWidgets 3.2 REQUIRED COMPONENTS core base adv html)
endif()

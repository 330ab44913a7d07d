# The desktop forms on Qt 5 Widgets, in libraries of their own: the server's libraries and tests link none
# of them. One precompiled header of Qt serves them all; no class needs the meta-object compiler (signals
# are connected to lambdas), so AUTOMOC stays off.
find_package(Qt5 5.15 REQUIRED COMPONENTS Widgets WebSockets PrintSupport)
pkg_check_modules(POPPLER_QT5 REQUIRED IMPORTED_TARGET poppler-qt5)
pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)

# platform/desktop: what the forms stand on (display test, the desktop's opener, the Qt header set).
add_library(nimbrel_desktop_platform STATIC ${CMAKE_SOURCE_DIR}/platform/desktop/Desktop.cpp)
target_link_libraries(nimbrel_desktop_platform PUBLIC nimbrel_pch nimbrel_platform Qt5::Widgets Qt5::WebSockets
  Qt5::PrintSupport)
target_precompile_headers(nimbrel_desktop_platform PRIVATE ${CMAKE_SOURCE_DIR}/platform/desktop/QtPch.h)

# The framework's desktop side: message boxes, controls, grid export, form base, PDF viewer, gateway client.
add_library(nimbrel_radozar_desktop STATIC
  ${CMAKE_SOURCE_DIR}/RadOzar/Desktop/MessageView.cpp
  ${CMAKE_SOURCE_DIR}/RadOzar/Desktop/Controls.cpp
  ${CMAKE_SOURCE_DIR}/RadOzar/Desktop/DataSource.cpp
  ${CMAKE_SOURCE_DIR}/RadOzar/Desktop/FormBase.cpp
  ${CMAKE_SOURCE_DIR}/RadOzar/Desktop/PDFViewer.cpp
  ${CMAKE_SOURCE_DIR}/RadOzar/Desktop/GatewaySocket.cpp)
target_link_libraries(nimbrel_radozar_desktop PUBLIC nimbrel_radozar nimbrel_desktop_platform PkgConfig::POPPLER_QT5
  PRIVATE PkgConfig::XLSXWRITER)
target_precompile_headers(nimbrel_radozar_desktop REUSE_FROM nimbrel_desktop_platform)
# Outside the unity batch: each has its own helper of the same name.
set_source_files_properties(${CMAKE_SOURCE_DIR}/RadOzar/Desktop/MessageView.cpp ${CMAKE_SOURCE_DIR}/RadOzar/Desktop/PDFViewer.cpp
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

# The server's main form.
add_library(nimbrel_mainform STATIC
  ${CMAKE_SOURCE_DIR}/Zedirivez/Horse/view/MainForm.cpp
  ${CMAKE_SOURCE_DIR}/Zedirivez/Horse/view/MainFormHost.cpp)
target_link_libraries(nimbrel_mainform PUBLIC nimbrel_zedirivez nimbrel_desktop_platform)
target_precompile_headers(nimbrel_mainform REUSE_FROM nimbrel_desktop_platform)

# The desktop program: the server with its main form. nimbrel_pyx hands over to it when it is started
# without a service switch, without --console and with a display.
add_executable(nimbrel_pyx_desktop ${CMAKE_SOURCE_DIR}/app/main.cpp ${CMAKE_SOURCE_DIR}/app/DesktopProgram.cpp)
target_link_libraries(nimbrel_pyx_desktop PRIVATE nimbrel_app nimbrel_mainform nimbrel_radozar_desktop)
# Beside nimbrel_pyx, where it looks for it.
set_target_properties(nimbrel_pyx_desktop PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/app)
add_dependencies(nimbrel_pyx nimbrel_pyx_desktop)

# The directory device plug-ins are loaded from: an absolute directory fixed
# by the build, holding corra-extensions-crosswalk/. The header lands in the
# bindings' generated folder, which is already on the include path.
include(GNUInstallDirs)
set(VEXA_DEVICE_PLUGIN_LIBDIR "${CMAKE_INSTALL_FULL_LIBDIR}" CACHE PATH
  "Absolute directory whose corra-extensions-crosswalk/ folder holds the device plug-ins")
if(NOT IS_ABSOLUTE "${VEXA_DEVICE_PLUGIN_LIBDIR}")
  message(FATAL_ERROR "VEXA_DEVICE_PLUGIN_LIBDIR must be an absolute directory")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/DevicePluginDirectory.h.in
  ${CMAKE_CURRENT_BINARY_DIR}/generated/binding/deviceapi/DevicePluginDirectory.h @ONLY)

# What `cmake --install` puts beside the libraries, headers and tools (their install rules are
# made with the targets, cmake/VelaLibraries.cmake): the CMake package (VelaConfig.cmake,
# VelaConfigVersion.cmake, the exported targets Vela::...), the pkg-config files vela.pc and
# vela-forms.pc, and the docs.

include(CMakePackageConfigHelpers)

set(VELA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Vela)
install(EXPORT VelaTargets NAMESPACE Vela:: DESTINATION ${VELA_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/VelaConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/VelaConfig.cmake
                              INSTALL_DESTINATION ${VELA_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VelaConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VelaConfig.cmake ${PROJECT_BINARY_DIR}/VelaConfigVersion.cmake
              ${CMAKE_CURRENT_LIST_DIR}/VelaForms.cmake ${CMAKE_CURRENT_LIST_DIR}/VelaEmbedForm.cmake
        DESTINATION ${VELA_CMAKE_DIR})

# The pkg-config files name the prefix they are installed under (cmake --install --prefix P
# decides it when installing, so they are written then).
foreach(pc vela vela-forms)
  install(CODE "
    set(VELA_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
    set(CMAKE_INSTALL_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
    set(CMAKE_INSTALL_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
    set(PROJECT_VERSION \"${PROJECT_VERSION}\")
    configure_file(\"${CMAKE_CURRENT_LIST_DIR}/${pc}.pc.in\" \"${PROJECT_BINARY_DIR}/pkgconfig/${pc}.pc\" @ONLY)
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig\" TYPE FILE
         FILES \"${PROJECT_BINARY_DIR}/pkgconfig/${pc}.pc\")")
endforeach()

# The README and the docs as they lie in the source tree, so that their links hold.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/vela)
file(GLOB VELA_DOCS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md ${PROJECT_SOURCE_DIR}/docs/*.png)
install(FILES ${VELA_DOCS} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/vela/docs)
file(GLOB VELA_DOC_IMAGES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/images/*.png)
install(FILES ${VELA_DOC_IMAGES} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/vela/docs/images)

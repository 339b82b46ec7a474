# vela_embed_form(<target> <form file> ...)
#
# Builds stored forms (text .dfm files) into a program or library, so that it needs no form file
# beside it: Application->CreateForm<TFReport>(...) finds the stored form of class TFReport by
# the class's name (FindFormResource in host/forms/Forms.h).
#
# Each form file becomes a generated source holding its text as the exported array
# vela_form_resource_<class>, the class being the one named on the file's first line
# ("object FReport: TFReport"). The dynamic linker finds the array by its name at run time; an
# executable exports these arrays (and nothing else) from its dynamic symbol table for that.
# Two forms of the same class in one program fail to link.
#
# The installed CMake package (find_package(Vela)) brings this function along.

include_guard(GLOBAL)
include(CheckLinkerFlag)

function(vela_embed_form target)
  set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/VelaEmbedForm.cmake)
  if(NOT ARGN)
    message(FATAL_ERROR "vela_embed_form(${target}): no form file given")
  endif()
  foreach(form IN LISTS ARGN)
    get_filename_component(form_path ${form} ABSOLUTE)
    get_filename_component(form_name ${form} NAME)
    set(generated ${CMAKE_CURRENT_BINARY_DIR}/vela_forms/${target}/${form_name}.cpp)
    add_custom_command(
      OUTPUT ${generated}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${form_path} -DOUTPUT=${generated} -P ${script}
      DEPENDS ${form_path} ${script}
      COMMENT "Embedding the stored form ${form_name}"
      VERBATIM)
    target_sources(${target} PRIVATE ${generated})
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    # Checked once, by the first program that needs it.
    check_linker_flag(CXX "LINKER:--export-dynamic-symbol=vela_form_resource_*" VELA_HAVE_EXPORT_DYNAMIC_SYMBOL)
    if(VELA_HAVE_EXPORT_DYNAMIC_SYMBOL)
      target_link_options(${target} PRIVATE "LINKER:--export-dynamic-symbol=vela_form_resource_*")
    else()
      set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
    endif()
  endif()
endfunction()

# Resources of the programs, laid out under the build tree as they are installed:
# <prefix>/share/tolva-md/ beside <prefix>/bin.
add_custom_target(tolva_resources ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TOLVA_RESOURCE_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/resources ${TOLVA_RESOURCE_DIR}
  COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/fetch-fonts.sh ${TOLVA_RESOURCE_DIR}/fonts
  COMMENT "Laying out resources and fonts"
  VERBATIM)

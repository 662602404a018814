# Embedded resources: the editor's typefaces (OFL, licence texts beside them in resources/fonts) and the SVG
# icons that the editor's panels parse at run time (resources/svg). Resource symbols follow the file names:
# resources/fonts/SairaBold.ttf becomes BinaryData::SairaBold_ttf, resources/svg/folder_svg.svg BinaryData::folder_svg_svg.
# The looks' own vector icons are compiled in as path data (src/gui/base/VxIconData.*, from resources/icons).
juce_add_binary_data(VandraBinaryData
  HEADER_NAME BinaryData.h
  NAMESPACE BinaryData
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/fonts/SairaThin.ttf
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/fonts/SairaLight.ttf
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/fonts/SairaRegular.ttf
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/fonts/SairaMedium.ttf
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/fonts/SairaSemiBold.ttf
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/fonts/SairaBold.ttf
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/fonts/SairaBlack.ttf
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/fonts/KaushanScript-Regular.otf
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/svg/folder_svg.svg
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/svg/file_svg.svg
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/svg/hammer_svg.svg)

set_target_properties(VandraBinaryData PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(Vandra PUBLIC VandraBinaryData)

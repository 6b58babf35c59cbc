# Installs the previewer kit: each file of SOURCE to TARGET (under DESTDIR),
# its @PERAMIRU_PREVIEWERS@ replaced by FOLDER, where the kit lies once
# installed, so that a file manager's configuration can name the kit's
# scripts by their paths. The scripts stay executable.
file(GLOB_RECURSE kit_files RELATIVE ${SOURCE} ${SOURCE}/*)
set(PERAMIRU_PREVIEWERS ${FOLDER})
foreach(kit_file ${kit_files})
  message(STATUS "Installing: ${TARGET}/${kit_file}")
  configure_file(${SOURCE}/${kit_file} ${TARGET}/${kit_file} @ONLY USE_SOURCE_PERMISSIONS)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES ${TARGET}/${kit_file})
endforeach()

# cmake --install: the application as a self-contained folder
# <prefix>/lib/tessaly (the executable, the reminder agent tessaly-reminders
# and the project's three libraries beside its Info.json, which it reads from
# its own folder, and the swap program the self-updater's install script
# runs), a command
# <prefix>/bin/tessaly linking to it, and the desktop entry and icon where the desktop looks for them.
include(GNUInstallDirs)
set(TESSALY_INSTALL_APPDIR ${CMAKE_INSTALL_LIBDIR}/tessaly)

# The project's shared libraries sit beside the executable, which finds them
# through its own folder ($ORIGIN), so the folder stays self-contained.
set_target_properties(tessaly tessaly-reminders PROPERTIES INSTALL_RPATH "$ORIGIN")
set_target_properties(tessaly_views tessaly_data PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS tessaly tessaly-reminders tessaly-swap tessaly_views tessaly_data tessaly_reminders
        RUNTIME DESTINATION ${TESSALY_INSTALL_APPDIR}
        LIBRARY DESTINATION ${TESSALY_INSTALL_APPDIR})
install(FILES ${CMAKE_BINARY_DIR}/bin/Info.json DESTINATION ${TESSALY_INSTALL_APPDIR})
install(CODE "
  set(_bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${_bin}\")
  file(CREATE_LINK \"../${TESSALY_INSTALL_APPDIR}/tessaly\" \"\${_bin}/tessaly\" SYMBOLIC)
  message(STATUS \"Installing: \${_bin}/tessaly -> ../${TESSALY_INSTALL_APPDIR}/tessaly\")
")
install(FILES ${CMAKE_SOURCE_DIR}/data/tessaly.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/tessaly.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The user install: `cmake --install build --prefix ~/.local` (or scripts/install.sh).
#   <prefix>/lib/quillsweep/          Quillrun (and its window, quillrun-window.so), Quillconf,
#                                     quillsweep-log side by side: their
#                                     program directory, where Code.lst, SaveDate.lst and the
#                                     daily logs are kept, so it must be writable by the user
#   <prefix>/bin/quillsweep-log       a link to the reader in the program directory
#   <prefix>/share/applications/      the launcher of Quillconf
#   <prefix>/share/quillsweep/        the log-on entry of Quillrun, copied to
#                                     ~/.config/autostart by scripts/install.sh --autostart
#   <prefix>/share/icons/hicolor/     the icon
#   <prefix>/share/man/man1/          Quillrun(1), Quillconf(1), quillsweep-log(1)
set(QUILL_PROGRAM_DIR lib/quillsweep)

foreach(_program Quillrun Quillconf quillsweep-log)
  if(TARGET ${_program})
    install(TARGETS ${_program} RUNTIME DESTINATION ${QUILL_PROGRAM_DIR})
  endif()
endforeach()
# Quillrun's window, loaded from beside it when the strip is shown.
if(TARGET quillrun_window)
  install(TARGETS quillrun_window LIBRARY DESTINATION ${QUILL_PROGRAM_DIR})
endif()

if(TARGET quillsweep-log)
  # A relative link, so a staged install (DESTDIR) stays valid when moved.
  install(CODE "
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    file(CREATE_LINK \"../${QUILL_PROGRAM_DIR}/quillsweep-log\"
         \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/quillsweep-log\" SYMBOLIC)
    message(STATUS \"Linking: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/quillsweep-log\")")
endif()

install(FILES ${CMAKE_SOURCE_DIR}/packaging/man/Quillrun.1 ${CMAKE_SOURCE_DIR}/packaging/man/Quillconf.1
              ${CMAKE_SOURCE_DIR}/packaging/man/quillsweep-log.1
        DESTINATION share/man/man1)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/systemd/quillsweep.timer DESTINATION share/quillsweep)

install(FILES ${CMAKE_SOURCE_DIR}/packaging/quillsweep.svg
        DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/quillsweep-48.png
        DESTINATION share/icons/hicolor/48x48/apps RENAME quillsweep.png)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/quillsweep-256.png
        DESTINATION share/icons/hicolor/256x256/apps RENAME quillsweep.png)

set(_entries "include(\"${CMAKE_SOURCE_DIR}/packaging/desktop_entry.cmake\")\n")
if(TARGET Quillconf)
  string(APPEND _entries "quill_install_desktop_entry(
    \"${CMAKE_SOURCE_DIR}/packaging/quillsweep-quillconf.desktop.in\"
    \"\${CMAKE_INSTALL_PREFIX}/${QUILL_PROGRAM_DIR}/Quillconf\"
    \"\${CMAKE_INSTALL_PREFIX}/share/applications\"
    \"${CMAKE_BINARY_DIR}/quillsweep-entries\")\n")
endif()
if(TARGET Quillrun)
  string(APPEND _entries "quill_install_desktop_entry(
    \"${CMAKE_SOURCE_DIR}/packaging/quillsweep-quillrun.desktop.in\"
    \"\${CMAKE_INSTALL_PREFIX}/${QUILL_PROGRAM_DIR}/Quillrun\"
    \"\${CMAKE_INSTALL_PREFIX}/share/quillsweep\"
    \"${CMAKE_BINARY_DIR}/quillsweep-entries\")\n")
endif()
install(CODE "${_entries}")

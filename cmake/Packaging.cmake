# `cpack -G DEB` in the build folder makes a Debian package of what `cmake
# --install` puts in place. The libraries the binaries link come from
# dpkg-shlibdeps; what is loaded at run time and so no binary names is listed
# here: the audio engine (opened by its soname on first use), the QML modules
# the screens import, the font that draws Chinese, and the Qt plug-ins of the
# platform and the tray.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tolvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tolvane developers <tolvane@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "music player for self-hosted music servers")
set(CPACK_PACKAGE_DESCRIPTION
    "Tolvane plays the music of Synology Audio Station, Subsonic, Navidrome, Jellyfin, Emby and Plex servers, with a library kept on the computer, timed and desktop lyrics, downloads and a TV mode.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libmpv2, qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-templates, qml6-module-qtquick-layouts, qml6-module-qtquick-window, qml6-module-qtquick-dialogs, qml6-module-qt-labs-folderlistmodel, qml6-module-qtqml-workerscript, fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring, qt6-wayland, qt6-gtk-platformtheme")
include(CPack)

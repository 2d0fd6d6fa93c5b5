# The Debian package of the three programs, by CPack's DEB generator
# (scripts/make-deb.sh runs it): what `cmake --install` installs, under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sonfex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Sonfex developers")
set(CPACK_PACKAGE_CONTACT "Sonfex developers <support@sonfex.example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PROJECT_HOMEPAGE_URL})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "pull the sounds out of Flash movies into WAV and MP3 files
Sonfex finds every sound of a Flash movie (SWF file, uncompressed or
compressed), on its main timeline and in every movie clip, and saves each as
an ordinary file beside the movie: PCM and ADPCM sounds as WAV files, MP3
sounds with their MP3 frames as they are; on request every WAV file is
encoded to MP3 at once. It never replaces a file.
.
The package holds the window sonfex, sonfex-cli (the same extraction from a
terminal, with JSON output for scripts) and scoopa (a small tool that stores
the raw sound data of movies in one folder).")

# Depends: what the programs link, as dpkg-shlibdeps finds it. Beside it the
# Qt platform plugins, which no program links but without which no window
# opens.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")

# Recommends: libavcodec, which the core loads for the speech sounds (the
# version it was built against, which brings its libavutil; "extra" is
# Debian's build with more codecs),
# xdg-utils, through which the windows open files, folders and addresses, a
# font for the Chinese texts, Qt's own translations for its dialogs, and a
# sound server for listening to sounds in the window (Qt Multimedia, which
# the window links, plays through PulseAudio or PipeWire's stand-in for it).
string(REGEX MATCH "^[0-9]+" avcodec_major "${LIBAV_libavcodec_VERSION}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "libavcodec${avcodec_major} | libavcodec-extra${avcodec_major}, xdg-utils, fonts-wqy-microhei | fonts-noto-cjk, qt6-translations-l10n, pulseaudio | pipewire-pulse")
include(CPack)

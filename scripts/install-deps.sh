#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the program need.
# Idempotent: does nothing when everything is present.
set -euo pipefail

PACKAGES=(
  # toolchain
  g++ cmake ninja-build ccache pkg-config
  # fuzzing: clang with the libFuzzer and sanitizer run-times
  clang libclang-rt-14-dev llvm-14
  # libraries
  qt6-base-dev qt6-serialport-dev qt6-svg-dev libqt6opengl6-dev libgl-dev
  qt6-multimedia-dev
  libsqlite3-dev libgdal-dev libarchive-dev libcurl4-openssl-dev libtcd-dev
  zlib1g-dev libbz2-dev liblzma-dev libproj-dev libgeographiclib-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # headers the platform layer is compiled beside in the type-name test
  libx11-dev
  # reference peers and data used by tests and the build (a missing peer fails the tests run by
  # scripts/test.sh): cs2cs/cct/projinfo and proj.db, GeodSolve/GeodesicProj, xmllint, sqlite3,
  # python3, valgrind; date (coreutils), iconv and localedef (libc-bin) with the de_DE locale
  # source (locales)
  proj-data proj-bin gdal-bin gdal-data xtide-data socat xvfb gpsd-clients
  geographiclib-tools libxml2-utils sqlite3 python3 iso-codes famfamfam-flag-png valgrind
  fonts-dejavu-core python3-shapely qt6-image-formats-plugins
  coreutils libc-bin locales
  python3-scipy
  # the altimeter's pressure-to-depth formula is checked against TEOS-10 (gsw)
  python3-gsw
  # software OpenGL for the matrix viewer's tests and benchmark (run on Xvfb)
  libgl1-mesa-dri
  # the NTRIP caster of the correction relay tests (str2str)
  rtklib
  # date texts of the time and date format dialog are checked against babel
  python3-babel
  # project archives are listed by bsdtar and isoinfo in the tests
  libarchive-tools genisoimage
  # printed maps (PDF) are rendered back to pixels by pdftoppm
  poppler-utils
  # map file peers: GPX written by gpsbabel, DXF fixtures written by ezdxf
  gpsbabel python3-ezdxf
  # the Modbus RTU reader is tested against a pymodbus slave (serial end through pyserial-asyncio)
  python3-pymodbus python3-serial-asyncio
  # SEG-Y files are checked against segyio's reading
  python3-segyio
  # GIF pictures are written through giflib
  libgif-dev
  # triangulation peers: qdelaunay (tests) and CGAL (benchmark)
  qhull-bin libcgal-dev
  # batch coordinate conversion: shapefiles through shapelib (shpdump reads them back in the tests),
  # database tables through Qt SQL's SQLite and ODBC drivers (SQLite ODBC driver for the test DSN)
  libshp-dev shapelib libqt6sql6-sqlite libqt6sql6-odbc unixodbc libsqliteodbc
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# Node.js and npm run the npm packages some tests compare against (tests/npm-peers). A Node.js
# from another source that brings its own npm is kept as it is.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

echo "install-deps: missing: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    SUDO=sudo
  else
    echo "install-deps: not root; run as root: apt-get install ${missing[*]}" >&2
    exit 1
  fi
else
  SUDO=
fi

export DEBIAN_FRONTEND=noninteractive
# Another installation running (an unattended upgrade, a second script) holds the package manager's
# lock: wait up to 10 minutes for it instead of failing at once.
LOCK_WAIT=(-o DPkg::Lock::Timeout=600)
$SUDO apt-get "${LOCK_WAIT[@]}" update -qq
$SUDO apt-get "${LOCK_WAIT[@]}" install -y -qq --no-install-recommends "${missing[@]}"
echo "install-deps: done"

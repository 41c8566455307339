# Installs the Debian packages the build needs when any is missing. Sourced by scripts/run and scripts/test.
PACKAGES="g++ cmake ninja-build pkg-config python3 qt6-base-dev qt6-serialport-dev libgl-dev libfontconfig-dev libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth"
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
fi
JOBS=$(nproc 2>/dev/null || echo 2)

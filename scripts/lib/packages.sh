# The Debian packages the project needs to build, test and run.
# Sourced by scripts/test and scripts/run.

KAVO_PACKAGES=(
  # toolchain
  g++ cmake ninja-build pkg-config clang-format git ccache lld
  # tests and benchmarks; zbarimg reads the QR codes the pages draw
  libgtest-dev libgmock-dev libbenchmark-dev zbar-tools
  # libraries
  nlohmann-json3-dev libfmt-dev libicu-dev libssl-dev libqrencode-dev
  # the account probe's HTTPS client (WebDAV PROPFIND)
  libcurl4-openssl-dev
  # the relay configuration file (TOML)
  libtomlplusplus-dev
  # the XKB rules file of the keyboard layout list
  libexpat1-dev
  # the time-zone tables the map places its zones from
  tzdata
  # window, drawing, text
  libsdl2-dev libx11-dev libcairo2-dev libpango1.0-dev fonts-dejavu-core
  # the Chinese fallback font the text tests find through fontconfig
  fonts-wqy-microhei
  # window tests under a virtual X server
  xvfb xauth xdotool
  # the audio tool's real peer: a private PipeWire and WirePlumber on a private session bus
  pipewire pipewire-bin wireplumber dbus-daemon
  # the print system's real peer: a private CUPS scheduler and its clients
  cups-daemon cups-client cups-ipp-utils
  # the account probe's real peers: a private Dovecot (IMAP over TLS) and a
  # private Apache with mod_dav (WebDAV over HTTPS); apache2 brings htpasswd
  dovecot-imapd apache2
  # the fuzz targets (fuzz/), built with clang apart from the project
  clang-14 libclang-rt-14-dev
)

# Installs the packages of KAVO_PACKAGES that are missing; nothing when all are present.
kavo_install_packages() {
  local missing=()
  local p
  for p in "${KAVO_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing missing packages: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
  # Where the service policy starts the system's scheduler at install, stop it:
  # the tests start their own, and nothing may print on the host.
  if [[ " ${missing[*]} " == *" cups-daemon "* ]]; then
    "${sudo[@]}" service cups stop >/dev/null 2>&1 || true
  fi
  if [[ " ${missing[*]} " == *" dovecot-imapd "* ]]; then
    "${sudo[@]}" service dovecot stop >/dev/null 2>&1 || true
  fi
  if [[ " ${missing[*]} " == *" apache2 "* ]]; then
    "${sudo[@]}" service apache2 stop >/dev/null 2>&1 || true
  fi
}

# Configures the build tree with the project's test-build options; a tree
# configured before keeps its cache and only takes these options anew.
kavo_configure() {
  local build_dir=$1
  shift
  cmake -S . -B "$build_dir" -G Ninja -DKAVO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Check "$@"
}

# Builds the fuzz targets with clang 14 and runs each from its seed corpus for
# a bounded number of runs, the targets side by side; what they find on the
# way stays in a temporary folder.
kavo_fuzz() {
  local build_dir=$1
  local runs=${2:-20000}
  cmake -S fuzz -B "$build_dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14
  cmake --build "$build_dir"
  local target max_len
  local pids=() logs=()
  for target in request_reader operation_codec; do
    # The request reader's seeds include a line nesting 60 000 levels deep
    # (120 KB); a shorter limit would cut them before the fault they reach.
    max_len=4096
    [ "$target" = request_reader ] && max_len=131072
    logs+=("$(mktemp)")
    kavo_fuzz_run "$build_dir/bin/${target}_fuzz" "$runs" "$max_len" "fuzz/corpus/$target" >"${logs[-1]}" 2>&1 &
    pids+=($!)
  done
  local i status=0
  for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || status=1
    cat "${logs[$i]}"
    rm -f "${logs[$i]}"
  done
  return $status
}

kavo_fuzz_run() {
  local program=$1 runs=$2 max_len=$3 corpus=$4
  local scratch status=0
  scratch=$(mktemp -d)
  "$program" -runs="$runs" -max_len="$max_len" -timeout=10 "$scratch" "$corpus" || status=$?
  rm -rf "$scratch"
  return $status
}

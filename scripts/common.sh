# Shared set-up for ./test and ./run: packages, configure, build, a private PostgreSQL.
# Sourced, not run.

QV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
QV_BUILD=${QV_BUILD:-$QV_ROOT/build}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/quorvane-ccache}
# Paths below the checkout are hashed relative to it, so every clone and work tree shares the cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$QV_ROOT}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}

QV_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config clang-format git
  qt6-base-dev qt6-declarative-dev libqt6sql6-sqlite libqt6sql6-psql qt6-serialport-dev qt6-svg-dev
  libsqlite3-dev libpugixml-dev libjsoncpp-dev zlib1g-dev libjpeg-dev libcpp-httplib-dev libssl-dev libzint-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  postgresql iproute2
  fonts-wqy-microhei qt6-translations-l10n
  qt6-webengine-dev xvfb xauth
  libzip-dev qt6-pdf-dev python3-openpyxl qt6-multimedia-dev
)

qv_install_deps() {
  local missing=()
  for p in "${QV_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" = 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
}

# Builds the named targets, or everything when none is named.
qv_build() {
  mkdir -p "$CCACHE_DIR"
  if [ ! -f "$QV_BUILD/build.ninja" ]; then
    cmake -S "$QV_ROOT" -B "$QV_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  fi
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  cmake --build "$QV_BUILD" -j "${QV_JOBS:-$(nproc)}" "${targets[@]}"
}

# Fails when a tracked C++ source differs from what the root .clang-format writes.
qv_check_format() {
  local files
  mapfile -t files < <(git -C "$QV_ROOT" ls-files '*.cpp' '*.h')
  [ ${#files[@]} -gt 0 ] || return 0
  if ! (cd "$QV_ROOT" && clang-format --dry-run -Werror "${files[@]}" 2>/tmp/qv-format.$$); then
    grep -E '^[^ ].*: (error|warning):' /tmp/qv-format.$$ | cut -d: -f1 | sort -u | sed 's/^/unformatted: /' >&2
    rm -f /tmp/qv-format.$$
    echo "run: git ls-files '*.cpp' '*.h' | xargs clang-format -i" >&2
    return 1
  fi
  rm -f /tmp/qv-format.$$
}

# Starts a throw-away PostgreSQL cluster on 127.0.0.1 at a free port and exports
# QV_TEST_PG (a connection text without password: trust on loopback only).
QV_PG_DIR=""
qv_start_pg() {
  local bindir
  bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
  if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
    echo "PostgreSQL server binaries are missing" >&2
    return 1
  fi
  QV_PG_DIR=$(mktemp -d /tmp/qvpg.XXXXXX)
  local runas=()
  if [ "$(id -u)" = 0 ]; then
    chown postgres "$QV_PG_DIR"
    runas=(runuser -u postgres --)
  fi
  "${runas[@]}" "$bindir/initdb" -D "$QV_PG_DIR/data" -U qvtest -A trust -E UTF8 --locale=C.UTF-8 >"$QV_PG_DIR/initdb.log" 2>&1 \
    || { cat "$QV_PG_DIR/initdb.log" >&2; return 1; }
  local port
  for _ in $(seq 1 50); do
    port=$((20000 + RANDOM % 30000))
    if "${runas[@]}" "$bindir/pg_ctl" -D "$QV_PG_DIR/data" -l "$QV_PG_DIR/server.log" -w -t 30 \
        -o "-h 127.0.0.1 -p $port -k $QV_PG_DIR -c fsync=off -c max_connections=200" start >/dev/null 2>&1; then
      export QV_TEST_PG="Provider=PostgreSQL;Host=127.0.0.1;Port=$port;Database=postgres;User ID=qvtest"
      export QV_PG_BINDIR=$bindir
      echo "PostgreSQL test cluster on 127.0.0.1:$port"
      return 0
    fi
  done
  cat "$QV_PG_DIR/server.log" >&2
  return 1
}

qv_stop_pg() {
  [ -n "$QV_PG_DIR" ] || return 0
  local runas=()
  [ "$(id -u)" = 0 ] && runas=(runuser -u postgres --)
  "${runas[@]}" "$QV_PG_BINDIR/pg_ctl" -D "$QV_PG_DIR/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$QV_PG_DIR"
  QV_PG_DIR=""
}

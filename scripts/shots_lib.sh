# Sourced by the screenshot scripts of the Windows programs.
#
# shots_options DEFAULT_OUT "$@": reads --display :N (default :99) and --out DIR into $display
#   and $out.
# shots_start PREFIX_NAME: the locales Wine takes the UI language from, DISPLAY, a Wine prefix
#   build/PREFIX_NAME of the script's own, $out, a scratch folder $tmp, and an Xvfb on the display
#   when nothing serves it yet (its pid in $xvfb, for the caller's cleanup).
shots_options() {
  out=$1
  shift
  display=:99
  while [ $# -gt 0 ]; do
    case "$1" in
      --display) display=$2; shift 2 ;;
      --out) out=$2; shift 2 ;;
      *) echo "usage: $0 [--display :N] [--out DIR]" >&2; exit 2 ;;
    esac
  done
}

shots_start() {
  local loc
  for loc in ja_JP zh_CN en_US; do
    locale -a | grep -qi "^$loc.utf-\?8$" || localedef -i $loc -f UTF-8 $loc.UTF-8
  done
  export DISPLAY=$display
  export ZEV_WINEPREFIX=$PWD/build/$1
  export WINEPREFIX=$ZEV_WINEPREFIX WINEDEBUG=-all
  mkdir -p "$out"
  tmp=$(mktemp -d)
  xvfb=
  if ! xdotool getdisplaygeometry >/dev/null 2>&1; then
    Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
    xvfb=$!
    sleep 1
  fi
}

# Sourced by the bench scripts that measure on either Direct3D 11, before anything is built: the
# one reading of their Direct3D option, so that all of them take the same forms.
#   take_d3d_option ARG [NEXT]   --dxvk, --d3d VALUE or --d3d=VALUE: sets d3d and d3d_taken (how
#                                many arguments it used); fails for anything else
#   check_d3d_option USAGE      ends the script with the usage when d3d is not wine, dxvk or both
d3d=wine
take_d3d_option() {
  case "$1" in
    --dxvk) d3d=dxvk; d3d_taken=1 ;;
    --d3d) d3d=${2:-}; d3d_taken=$(($# > 1 ? 2 : 1)) ;;
    --d3d=*) d3d=${1#--d3d=}; d3d_taken=1 ;;
    *) return 1 ;;
  esac
}
check_d3d_option() {
  [[ "$d3d" =~ ^(wine|dxvk|both)$ ]] || { echo "$1" >&2; exit 2; }
}

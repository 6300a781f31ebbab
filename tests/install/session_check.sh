# Checks shared by the install and package tests: a short session through the
# program at $1, byte for byte with its exit code, its two options, and the
# manual pages. A program for another processor or system runs through
# $CALCOMB_RUNNER (qemu, wine).

# Runs the program with none of the locale's variables set, then those given
# as NAME=value before it.
run_program() {
  local settings=()
  while [[ "${1:-}" == *=* ]]; do settings+=("$1"); shift; done
  # shellcheck disable=SC2086  # the runner is a command and its words
  env -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u LANG "${settings[@]}" ${CALCOMB_RUNNER:-} "$@"
}

check_session() {
  local program="$1" got status
  local menu=$'programma per il calcolo combinatorio\r\n1 - Disposizioni\r\n2 - Disposizioni con ripetizione\r\n3 - Permutazioni\r\n4 - Combinazioni\r\nScrivere il numero scelto poi premere return\r\n'
  local prompt=$'Premi 5 per uscire dal programma\r\n'
  local expected="${menu}"$'Calcolo delle combinazioni di N elementi di classe K\r\nScrivere i valori di N e di K\r\nseparati da uno spazio e poi premere return\r\nLe combinazioni di 52 elementi di classe 5 sono:  2598960\r\n'"${prompt}${menu}"$'Calcolo delle permutazioni di N elementi\r\nScrivere il valore di N\r\nle permutazioni di 20 elementi sono:  2.432902008176640E+018\r\n'"${prompt}"
  # Command substitution drops trailing newlines: compare with a sentinel.
  got="$(printf '4\n52 5\n0\n3\n20\n5\n' | run_program "$program"; status=$?; printf 'x%d' "$status")"
  if [ "$got" != "${expected}x0" ]; then
    echo "session through $program differs:"
    diff <(printf '%s' "${expected}x0" | od -c) <(printf '%s' "$got" | od -c) | head -n 20
    return 1
  fi
  got="$(printf '1\n5 x\n' | run_program "$program"; printf 'x%d' "$?")"
  case "$got" in
    *$'Runtime error 106 at $'????????$'\r\n  $'????????$'\r\n\r\nx106') ;;
    *) echo "bad number through $program: no report or wrong status"; return 1 ;;
  esac
}

check_options() {
  local program="$1" version="$2" got
  got="$(run_program "$program" --version; printf 'x%d' "$?")"
  [ "$got" = "calcomb $version"$'\nx0' ] || { echo "--version gave: $got"; return 1; }
  got="$(run_program "$program" --help </dev/null; printf 'x%d' "$?")"
  case "$got" in
    Usage:\ calcomb*"Exit status:"*"man calcomb"*x0) ;;
    *) echo "--help gave: $got"; return 1 ;;
  esac
  got="$(run_program LANG=it_IT.UTF-8 "$program" --help </dev/null; printf 'x%d' "$?")"
  case "$got" in
    Uso:\ calcomb*"Stato di uscita:"*"man calcomb"*x0) ;;
    *) echo "--help in an Italian locale gave: $got"; return 1 ;;
  esac
}

# The English and the Italian manual page under the man folder $1 (as
# installed, or compressed as in the package): both there, both rendered by
# man without a warning, and the Italian one the page that man -L it finds.
check_manual_pages() {
  local man_folder="$1" page warnings found
  for page in "$man_folder"/man1/calcomb.1* "$man_folder"/it/man1/calcomb.1*; do
    [ -f "$page" ] || { echo "no manual page $page"; return 1; }
    warnings="$(man --warnings=w -l "$page" 2>&1 >/dev/null)"
    [ -z "$warnings" ] || { echo "man warns on $page: $warnings"; return 1; }
  done
  man -l "$man_folder"/man1/calcomb.1* 2>/dev/null | grep -q '^DESCRIPTION' ||
    { echo "the English page has no DESCRIPTION"; return 1; }
  man -l "$man_folder"/it/man1/calcomb.1* 2>/dev/null | grep -q '^DESCRIZIONE' ||
    { echo "the Italian page has no DESCRIZIONE"; return 1; }
  found="$(MANPATH="$man_folder" man -L it -w calcomb)"
  [ "$found" = "$(echo "$man_folder"/it/man1/calcomb.1*)" ] ||
    { echo "man -L it calcomb finds $found"; return 1; }
  found="$(MANPATH="$man_folder" man -L C -w calcomb)"
  [ "$found" = "$(echo "$man_folder"/man1/calcomb.1*)" ] ||
    { echo "man -L C calcomb finds $found"; return 1; }
}

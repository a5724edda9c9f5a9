# Bash completion of the orvante command-line program (installed as
# bash-completion/completions/orvante): subcommands and options as `orvante --help` and
# `orvante SUBCOMMAND --help` list them, directories after --output, file names otherwise.
_orvante() {
  local cur prev words cword
  _init_completion || return

  local subcommand="" i
  for ((i = 1; i < cword; i++)); do
    [[ ${words[i]} != -* ]] && subcommand="${words[i]}" && break
  done

  case "$prev" in
    --output | -o) _filedir -d; return ;;
    --png) _filedir png; return ;;
  esac

  if [[ -z $subcommand ]]; then
    local subcommands
    subcommands=$("${words[0]}" --help 2>/dev/null |
      sed -n '/^SUBCOMMANDS:/I,$ s/^  \([a-z][a-z0-9-]*\) .*/\1/p')
    COMPREPLY=($(compgen -W "$subcommands --help --version --quiet" -- "$cur"))
    return
  fi
  if [[ $cur == -* ]]; then
    local options
    options=$("${words[0]}" "$subcommand" --help 2>/dev/null | grep -o -- '--[a-z][a-z0-9-]*' |
      sort -u)
    COMPREPLY=($(compgen -W "$options --quiet" -- "$cur"))
    return
  fi
  _filedir
}
complete -F _orvante orvante

# The layers call down only (docs/architecture.md): the platforms and the recorder include of the
# show nothing but the Image and identity records of image/, the show includes no platform's own
# headers, and the programs link the show and then one platform without a rescan group (which a
# platform calling back up into the show would need).
. "$2/tests/e2e/lib.bash"
cd "$src"
{
  grep -rEn '#include "(driver|scenes|effects|vector|text|audio|resources)/' platform recorder || true
  grep -rEn '#include "image/' platform recorder | grep -vE '#include "image/(img|ident)\.h"' || true
  grep -rEn '#include "(platform/(x11|wayland|desktop|sound|web)|recorder)/' driver scenes effects image audio vector text resources ||
    true
  grep -rn --include=CMakeLists.txt --include='*.cmake' --exclude-dir='build*' 'LINK_GROUP' . || true
} >"$scratch/found"
if [ -s "$scratch/found" ]; then
  sed 's/^/FAIL: against the layers: /' "$scratch/found" >&2
  fail "$(wc -l <"$scratch/found") line(s) against the layers"
fi
echo "layers test passed"

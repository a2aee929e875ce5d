#!/bin/sh
# The translation template and POTFILES are in step with the sources: every
# source with a translatable text is listed (base/i18n.h only defines the
# markers), every listed file exists, the template holds exactly the texts
# xgettext finds now (line references aside, which move with every edit),
# and every language translates all of them.
# Usage: check_template.sh SOURCE_DIR SCRATCH_DIR
set -eu
src=$1
scratch=$2
cd "$src"
mkdir -p "$scratch"
status=0

listed=$(sort po/POTFILES)
marked=$(grep -rlE '(^|[^A-Za-z0-9_])N?_\("' base shell config assets integration src \
           --include='*.cpp' --include='*.h' | grep -vx 'base/i18n.h' | sort)
missing=$(printf '%s\n' "$marked" | comm -23 - "$(printf '%s\n' "$listed" > "$scratch/listed"; echo "$scratch/listed")")
if [ -n "$missing" ]; then
  echo "sources with translatable texts that po/POTFILES does not list:"; echo "$missing"; status=1
fi
for file in $listed; do
  [ -f "$file" ] || { echo "po/POTFILES lists $file, which does not exist"; status=1; }
done

po/make-template "$scratch/fresh.pot"
# Each way round: no text missing from the template, none left in it.
msgcmp --use-untranslated po/zelvo-meridan.pot "$scratch/fresh.pot" ||
  { echo "po/zelvo-meridan.pot lacks texts of the sources: run ninja zelvo-pot"; status=1; }
msgcmp --use-untranslated "$scratch/fresh.pot" po/zelvo-meridan.pot ||
  { echo "po/zelvo-meridan.pot holds texts the sources no longer have: run ninja zelvo-pot"; status=1; }
for language in $(grep -E '^[a-zA-Z_@]+$' po/LINGUAS); do
  msgcmp "po/$language.po" "$scratch/fresh.pot" || { echo "po/$language.po does not translate every text"; status=1; }
done
exit $status

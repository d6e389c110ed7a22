#!/bin/sh
# The template of the texts made of the sources: po/extract.sh SOURCE_DIR OUTPUT.pot
# The marks: Text, ContextText (context first), PluralText, TEXT_MARK (platform/Texts.h).
set -eu
top=$1
out=$2
list="$out.sources"
cd "$top"
git ls-files '*.cpp' '*.h' | grep -v '^tests/' > "$list"
xgettext --from-code=UTF-8 --language=C++ --add-comments=TRANSLATORS --no-wrap --sort-by-file \
  --package-name=trevano --keyword= --keyword=Text:1 --keyword=ContextText:1c,2 --keyword=PluralText:1,2 \
  --keyword=TEXT_MARK:1 --files-from="$list" --output="$out"
rm -f "$list"

#!/usr/bin/env bash
# Puts the two embedded font faces and their licence into DEST (default build/share/tolva-md/fonts).
# They come from the npm package geist at a pinned version and are checked against recorded
# SHA-256 sums. Without npm or network access nothing is fetched and the build goes on without
# them: pages are then rendered without the two faces.
set -u
dest=${1:-build/share/tolva-md/fonts}
cache=${TOLVA_FONT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tolva-md-build}
version=1.10.0
tarball_sha=99d857a86c158a2b509beabc19cf3a2fc06526baf915a39d760a2a7f8c450d56
sans_sha=7f57c0a648bad24a125960ce59b4e646c9ee9ebcdaf4b36f4eeca32eb54d847a
mono_sha=12c9e2219aee52933fcd7d75dbd41884c0cd470144d7d3f89fb302f332c1f8d2

verify() { [ -f "$1" ] && [ "$(sha256sum "$1" | cut -d' ' -f1)" = "$2" ]; }

if verify "$dest/Geist-Variable.ttf" "$sans_sha" && verify "$dest/GeistMono-Variable.ttf" "$mono_sha" \
   && [ -f "$dest/LICENSE.txt" ]; then
  exit 0
fi

mkdir -p "$cache" "$dest"
archive="$cache/geist-$version.tgz"
if ! verify "$archive" "$tarball_sha"; then
  rm -f "$archive"
  if ! command -v npm >/dev/null 2>&1; then
    echo "fonts: npm not found; building without the embedded fonts" >&2
    exit 0
  fi
  if ! (cd "$cache" && timeout 120 npm pack "geist@$version" --silent >/dev/null 2>&1); then
    echo "fonts: could not fetch geist@$version; building without the embedded fonts" >&2
    exit 0
  fi
  if ! verify "$archive" "$tarball_sha"; then
    echo "fonts: geist-$version.tgz does not match its recorded checksum; not used" >&2
    rm -f "$archive"
    exit 0
  fi
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tar -xzf "$archive" -C "$work" package/LICENSE.txt \
  package/dist/fonts/geist-sans/Geist-Variable.ttf package/dist/fonts/geist-mono/GeistMono-Variable.ttf
if verify "$work/package/dist/fonts/geist-sans/Geist-Variable.ttf" "$sans_sha" \
   && verify "$work/package/dist/fonts/geist-mono/GeistMono-Variable.ttf" "$mono_sha"; then
  cp "$work/package/dist/fonts/geist-sans/Geist-Variable.ttf" \
     "$work/package/dist/fonts/geist-mono/GeistMono-Variable.ttf" "$dest/"
  cp "$work/package/LICENSE.txt" "$dest/LICENSE.txt"
else
  echo "fonts: a font file does not match its recorded checksum; not used" >&2
fi
exit 0

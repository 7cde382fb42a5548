# Koralin finds its data dictionaries through KORALIN_ENV; the package's are in /usr/share/koralin.
if [ -z "${KORALIN_ENV:-}" ]; then
  KORALIN_ENV=/usr/share/koralin
  export KORALIN_ENV
fi

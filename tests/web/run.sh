#!/usr/bin/env bash
# The browser tests (browser_test.js, storage_test.js, loading_test.js,
# touch_test.js, share_test.js) as make test runs them: puppeteer-core from the lock file,
# then each test against the folder make web leaves to publish,
# build-web/publish/.
# usage: run.sh STARVELLO SOURCE_TREE
set -u
bin=$1 src=$2
web=$src/build-web/publish
here=$src/tests/web
[ -f "$web/starvello.wasm" ] && [ -f "$web/index.html" ] || { echo "FAIL: no page in $web: make web builds it"; exit 1; }
command -v chromium >/dev/null || { echo "FAIL: no chromium on PATH: scripts/install-deps installs it"; exit 1; }
# npm ci only when the lock file has changed since the last install.
if [ ! -f "$here/node_modules/.package-lock.json" ] || [ "$here/package-lock.json" -nt "$here/node_modules/.package-lock.json" ]; then
    (cd "$here" && npm ci --no-audit --no-fund --loglevel=error) || { echo "FAIL: npm ci"; exit 1; }
fi
status=0
for t in browser_test.js storage_test.js loading_test.js touch_test.js share_test.js; do
    node "$here/$t" "$bin" "$web" || status=1
done
exit $status

// What the browser tests share: their command-line options and finding Debian's Chromium.
import { existsSync } from 'node:fs';
import { delimiter, join } from 'node:path';

// The value after `name` on the command line, or `fallback`.
export function option(name, fallback) {
  const i = process.argv.indexOf(name);
  return i > 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}

// $QUARRO_CHROMIUM, else the first Chromium on PATH.
export function findChromium() {
  if (process.env.QUARRO_CHROMIUM) return process.env.QUARRO_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
      const candidate = join(dir, name);
      if (existsSync(candidate)) return candidate;
    }
  }
  throw new Error('no Chromium on PATH (set QUARRO_CHROMIUM to its path)');
}

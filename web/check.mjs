// Plays the browser build for a few seconds in Debian's headless chromium: the main
// menu after 5 s, a click on the play button, then one on BAKE. Screenshots and the page's log go
// to build/web-check/. Not part of CI.
//   (cd web/tools && npm ci) && node web/check.mjs [--url http://127.0.0.1:8080/]
import { createRequire } from 'node:module';
import { spawn, execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, writeFileSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, '..');
const require = createRequire(join(here, 'tools', 'package.json'));
const { chromium } = require('playwright-core');

const argUrl = process.argv.indexOf('--url');
let url = argUrl > 0 ? process.argv[argUrl + 1] : null;
const out = join(root, 'build', 'web-check');
mkdirSync(out, { recursive: true });

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Our own server on a free port unless one was given.
let server = null;
if (!url) {
  const site = join(root, 'build', 'web');
  if (!existsSync(join(site, 'index.html'))) {
    console.error('check: no build/web/index.html; run bash scripts/web.sh first');
    process.exit(2);
  }
  const port = 8090 + Math.floor(Math.random() * 800);
  server = spawn('python3', ['-m', 'http.server', String(port), '--bind', '127.0.0.1'], { cwd: site, stdio: 'ignore' });
  url = `http://127.0.0.1:${port}/`;
  for (let i = 0; i < 50; ++i) {
    try { if ((await fetch(url)).ok) break; } catch { /* not up yet */ }
    await sleep(100);
  }
}

const exe = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
const profile = mkdtempSync(join(tmpdir(), 'frostwick-chromium-'));
const args = ['--disable-gpu', '--enable-unsafe-swiftshader', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--no-first-run', '--autoplay-policy=no-user-gesture-required'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');

const log = [];
let failed = false;
const context = await chromium.launchPersistentContext(profile, {
  executablePath: exe, headless: true, args, viewport: { width: 768, height: 1024 },
});
try {
  const page = context.pages()[0] ?? await context.newPage();
  page.on('console', (m) => log.push(`[${m.type()}] ${m.text()}`));
  page.on('pageerror', (e) => { failed = true; log.push(`[pageerror] ${e.message}`); });
  await page.goto(url);
  await sleep(5000);
  await page.screenshot({ path: join(out, 'menu.png') });
  // The play button: logical (126, 614) from the bottom left is canvas pixel (126, 410);
  // the viewport is the canvas size, so page pixels are canvas pixels.
  await page.mouse.click(126, 410);
  await sleep(2500);
  await page.screenshot({ path: join(out, 'play.png') });
  // Into the kitchen: the BAKE button of the mode selection.
  await page.mouse.click(567, 255);
  await sleep(3000);
  await page.screenshot({ path: join(out, 'kitchen.png') });
  const audio = await page.evaluate(() => globalThis.Module?.SDL2?.audioContext?.state ?? 'none');
  log.push(`[check] audio context: ${audio}`);
} finally {
  await context.close();
  rmSync(profile, { recursive: true, force: true });
  if (server) server.kill();
}
writeFileSync(join(out, 'console.txt'), log.join('\n') + '\n');
console.log(log.join('\n'));
console.log(`check: screenshots in ${out} (menu.png, play.png, kitchen.png)`);
process.exit(failed ? 1 : 0);

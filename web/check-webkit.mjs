// The browser build played in WebKit, Safari's engine: Debian's WebKitWebDriver and its
// MiniBrowser on a virtual screen at a phone's 3x density, driven over plain WebDriver HTTP,
// through the play of web/scenario.mjs. WebKitGTK has no touch events: W3C touch actions reach
// the page as mouse events, so the touch path itself is played in Chromium and Firefox.
//   bash scripts/web.sh && node web/check-webkit.mjs       (log and screenshots: build/web-check/)
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { serve } from './serve.mjs';
import { Failure, freePort, playScenario, replayBlocks, runEngine, site, sleep, startXvfb } from './scenario.mjs';

const DRIVER = process.env.WEBKIT_DRIVER || 'WebKitWebDriver';
const MINIBROWSER = process.env.MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const SCALE = 3;
// WebKitGTK keeps a window at least 447 CSS px wide: a large phone's width.
const PORTRAIT = { w: 447, h: 844 };
const LANDSCAPE = { w: 844, h: 447 };

// Classic WebDriver over HTTP: one command, its value, or an Error with WebDriver's message.
async function command(base, method, path, body) {
  let r;
  try {
    r = await fetch(base + path, {
      method, headers: { 'Content-Type': 'application/json' }, body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(120000),
    });
  } catch (e) {
    throw new Error(`WebKitWebDriver: ${method} ${path}: ${e.cause?.message ?? e.message}`);
  }
  const j = await r.json().catch(() => ({ value: { error: `HTTP ${r.status}`, message: 'not JSON' } }));
  if (!r.ok || j.value?.error) throw new Error(`WebKitWebDriver: ${path.replace(/^\/session\/[^/]+/, '')}: ${j.value?.error}: ${j.value?.message}`);
  return j.value;
}

// The WebKit Browser (see web/scenario.mjs) over one WebDriver session.
function webkitBrowser(base, id) {
  const s = (path) => `/session/${id}${path}`;
  const run = async (fn, arg) => {
    const script = `const done = arguments[arguments.length - 1];
      Promise.resolve().then(() => (${fn.toString()})(${JSON.stringify(arg ?? null)}))
        .then((v) => done({ v: v === undefined ? null : v }), (e) => done({ e: String((e && e.stack) || e) }));`;
    const r = await command(base, 'POST', s('/execute/async'), { script, args: [] });
    if (r.e) throw new Error(`in the page: ${r.e}`);
    return r.v;
  };
  return {
    pointerType: 'touch',
    note: 'WebKitGTK has no touch events, so a W3C touch arrives as a mouse',
    run,
    perform: async (actions) => {
      await command(base, 'POST', s('/actions'), { actions });
      await command(base, 'DELETE', s('/actions'));
    },
    // The window's size less the browser's own toolbar gives the viewport.
    viewport: async (w, h) => {
      let got = null;
      for (let i = 0; i < 3; ++i) {
        const rect = await command(base, 'GET', s('/window/rect'));
        const inner = await run(() => ({ w: innerWidth, h: innerHeight }));
        if (inner.w === w && inner.h === h) return;
        await command(base, 'POST', s('/window/rect'), { width: rect.width + w - inner.w, height: rect.height + h - inner.h });
        await sleep(300);
        got = inner;
      }
      throw new Failure(`the window will not give a ${w}x${h} viewport (got ${got.w}x${got.h})`);
    },
    screenshot: async () => Buffer.from(await command(base, 'GET', s('/screenshot')), 'base64'),
    navigate: (url) => command(base, 'POST', s('/url'), { url }),
    reload: () => command(base, 'POST', s('/refresh'), {}),
    // Its console is not readable through WebDriver: the page's own record (frostwick.errors) serves.
    errors: async () => [],
  };
}

process.exitCode = await runEngine('webkit', 360, async ({ log, procs }) => {
  if (!existsSync(join(site, 'index.html'))) throw new Failure('no build/web/index.html; run bash scripts/web.sh first');
  const blocks = replayBlocks();
  const display = await startXvfb(procs, 2600, 2800);
  const port = await freePort();
  const driver = procs.start('WebKitWebDriver', DRIVER, [`--port=${port}`], { env: { DISPLAY: display, GDK_SCALE: String(SCALE) } });
  const base = `http://127.0.0.1:${port}`;
  for (let t0 = Date.now(); ;) {
    if (driver.exit) {
      throw new Failure(`WebKitWebDriver did not start: ${driver.exit}${/not found/.test(driver.exit)
        ? ' (bash scripts/install-deps.sh webkit2gtk-driver installs it)' : ''}${driver.last()}`);
    }
    if (await command(base, 'GET', '/status').then((v) => v.ready, () => false)) break;
    if (Date.now() - t0 > 20000) throw new Failure(`WebKitWebDriver did not answer on port ${port} within 20 s${driver.last()}`);
    await sleep(200);
  }
  let id;
  try {
    const session = await command(base, 'POST', '/session', { capabilities: { alwaysMatch: {
      browserName: 'MiniBrowser', pageLoadStrategy: 'eager',
      'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation'] },
    } } });
    id = session.sessionId;
    log(`MiniBrowser ${session.capabilities.browserVersion} (WebKitGTK) on ${display}, GDK_SCALE=${SCALE}`);
  } catch (e) {
    throw new Failure(`WebKitWebDriver could not start MiniBrowser (${MINIBROWSER}): ${e.message}${driver.last()}`);
  }
  const server = await serve(site, 0);
  try {
    await playScenario(webkitBrowser(base, id), blocks, {
      name: 'webkit', url: server.url, server, portrait: PORTRAIT, landscape: LANDSCAPE, log, lostPicture: true,
    });
  } finally {
    await server.close().catch(() => {});
    await command(base, 'DELETE', `/session/${id}`).catch(() => {});
  }
});

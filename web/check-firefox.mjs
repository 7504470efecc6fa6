// The browser build played in Firefox as on a phone (390x844 CSS px, 3x density, touch):
// Debian's firefox-esr on a virtual screen (headless Firefox gets no WebGL here), driven
// through the WebDriver BiDi Firefox has built in, through the play of web/scenario.mjs
// (with the WebGL context lost and given back in the kitchen).
// Its AudioContext starts only with an audio device: PulseAudio runs with a null sink.
//   bash scripts/web.sh && node web/check-firefox.mjs      (log and screenshots: build/web-check/)
import { existsSync, mkdirSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from './serve.mjs';
import { Failure, playScenario, replayBlocks, runEngine, site, sleep, startXvfb } from './scenario.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const WebSocket = createRequire(join(here, 'tools', 'package.json'))('ws');

const FIREFOX = process.env.FIREFOX || 'firefox-esr';
const SCALE = 3;
const PORTRAIT = { w: 390, h: 844 };
const LANDSCAPE = { w: 844, h: 390 };

// A WebDriver BiDi connection: send(method, params) resolves to the result or rejects with
// the error's message; on(event, fn) hears events.
async function connect(url) {
  const ws = new WebSocket(url);
  await new Promise((resolve, reject) => { ws.once('open', resolve); ws.once('error', reject); });
  let next = 1;
  const waiting = new Map();
  const listeners = new Map();
  const closed = (why) => { for (const [, w] of waiting) w.reject(new Error(`WebDriver BiDi: ${why}`)); waiting.clear(); };
  ws.on('message', (data) => {
    const m = JSON.parse(String(data));
    if (m.id !== undefined && waiting.has(m.id)) {
      const w = waiting.get(m.id);
      waiting.delete(m.id);
      if (m.type === 'error') w.reject(new Error(`WebDriver BiDi: ${w.method}: ${m.error}: ${m.message}`));
      else w.resolve(m.result);
    } else if (m.type === 'event') {
      for (const f of listeners.get(m.method) ?? []) f(m.params);
    }
  });
  ws.on('close', () => closed('the connection closed'));
  ws.on('error', (e) => closed(e.message));
  return {
    send: (method, params = {}) => new Promise((resolve, reject) => {
      const id = next++;
      const timer = setTimeout(() => { waiting.delete(id); reject(new Error(`WebDriver BiDi: ${method}: no answer in 120 s`)); }, 120000);
      waiting.set(id, { method, resolve: (v) => { clearTimeout(timer); resolve(v); }, reject: (e) => { clearTimeout(timer); reject(e); } });
      ws.send(JSON.stringify({ id, method, params }));
    }),
    on: (event, f) => listeners.set(event, [...(listeners.get(event) ?? []), f]),
    close: () => ws.close(),
  };
}

// The Firefox Browser (see web/scenario.mjs) on one top-level browsing context.
function firefoxBrowser(bidi, context, errors) {
  const run = async (fn, arg) => {
    // Raw script.evaluate, never with user activation (a client's evaluate may add it).
    const r = await bidi.send('script.evaluate', {
      expression: `Promise.resolve().then(() => (${fn.toString()})(${JSON.stringify(arg ?? null)}))
        .then((v) => JSON.stringify({ v: v === undefined ? null : v }), (e) => JSON.stringify({ e: String((e && e.stack) || e) }))`,
      target: { context }, awaitPromise: true, userActivation: false, resultOwnership: 'none',
    });
    if (r.type === 'exception') throw new Error(`in the page: ${r.exceptionDetails.text}`);
    const v = JSON.parse(r.result.value);
    if (v.e) throw new Error(`in the page: ${v.e}`);
    return v.v;
  };
  return {
    pointerType: 'touch',
    run,
    perform: async (actions) => {
      await bidi.send('input.performActions', { context, actions });
      await bidi.send('input.releaseActions', { context });
    },
    viewport: async (w, h) => {
      await bidi.send('browsingContext.setViewport', { context, viewport: { width: w, height: h }, devicePixelRatio: SCALE });
      const got = await run(() => ({ w: innerWidth, h: innerHeight }));
      if (got.w !== w || got.h !== h) throw new Failure(`setViewport gave ${got.w}x${got.h}, not ${w}x${h}`);
    },
    screenshot: async () => Buffer.from((await bidi.send('browsingContext.captureScreenshot', { context })).data, 'base64'),
    navigate: (url) => bidi.send('browsingContext.navigate', { context, url, wait: 'interactive' }),
    reload: () => bidi.send('browsingContext.reload', { context, wait: 'interactive' }),
    errors: async () => errors,
  };
}

// PulseAudio with a null sink, private to this run; resolves to its socket's address.
async function startPulse(procs, dir) {
  const socket = join(dir, 'native');
  const pa = procs.start('pulseaudio', 'pulseaudio', ['-n', '--daemonize=no', '--use-pid-file=no', '--exit-idle-time=-1',
    '-L', `module-native-protocol-unix socket=${socket} auth-anonymous=1`, '-L', 'module-null-sink sink_name=frostwick'],
  { env: { HOME: dir, XDG_RUNTIME_DIR: dir } });
  for (let t0 = Date.now(); !existsSync(socket); await sleep(100)) {
    if (pa.exit || Date.now() - t0 > 10000) {
      throw new Failure(`pulseaudio did not start: ${pa.exit ?? 'no socket after 10 s'}${/not found/.test(pa.exit)
        ? ' (bash scripts/install-deps.sh pulseaudio installs it)' : ''}${pa.last()}`);
    }
  }
  return `unix:${socket}`;
}

process.exitCode = await runEngine('firefox', 360, async ({ log, procs }) => {
  if (!existsSync(join(site, 'index.html'))) throw new Failure('no build/web/index.html; run bash scripts/web.sh first');
  const blocks = replayBlocks();
  const dir = procs.tempDir('frostwick-firefox-');
  let bidi = null;
  try {
    const pulse = await startPulse(procs, dir);
    const display = await startXvfb(procs, 1400, 1400);
    mkdirSync(join(dir, 'profile'));  // a new, empty profile; Firefox fills it
    const ff = procs.start('firefox', FIREFOX, ['--remote-debugging-port=0', '--profile', join(dir, 'profile'),
      '--no-remote', '--new-instance', 'about:blank'],
    { env: { DISPLAY: display, PULSE_SERVER: pulse, HOME: dir, MOZ_CRASHREPORTER_DISABLE: '1' } });
    const address = await new Promise((resolve) => {
      ff.listeners.push((line) => { const m = line.match(/WebDriver BiDi listening on (ws:\/\/\S+)/); if (m) resolve(m[1]); });
      ff.done.then(() => resolve(null));
      setTimeout(() => resolve(null), 60000).unref();
    });
    if (!address) {
      throw new Failure(`${FIREFOX} did not start WebDriver BiDi: ${ff.exit ?? 'no address after 60 s'}${/not found/.test(ff.exit)
        ? ' (bash scripts/install-deps.sh firefox-esr installs it)' : ''}${ff.last()}`);
    }
    bidi = await connect(`${address}/session`).catch((e) => { throw new Failure(`no WebDriver BiDi session at ${address}: ${e.message}`); });
    const session = await bidi.send('session.new', { capabilities: {} })
      .catch((e) => { throw new Failure(`${FIREFOX} gave no WebDriver BiDi session: ${e.message}`); });
    log(`${session.capabilities.browserName} ${session.capabilities.browserVersion} on ${display}, sound through PulseAudio's null sink`);
    const context = (await bidi.send('browsingContext.getTree', {})).contexts[0].context;
    // The page's errors and console errors, as Firefox reports them.
    const errors = [];
    let lines = 0;
    bidi.on('log.entryAdded', (e) => {
      if (e.source?.context !== context) return;
      ++lines;
      if (e.level === 'error') errors.push(`${e.type}: ${e.text}`);
    });
    await bidi.send('session.subscribe', { events: ['log.entryAdded'] });
    const server = await serve(site, 0);
    try {
      await playScenario(firefoxBrowser(bidi, context, errors), blocks, {
        name: 'firefox', url: server.url, server, portrait: PORTRAIT, landscape: LANDSCAPE, log, lostPicture: true,
      });
      log(`the page's console: ${lines} lines, none an error`);
    } finally {
      await server.close().catch(() => {});
    }
  } finally {
    if (bidi) {
      await Promise.race([bidi.send('browser.close').catch(() => {}), sleep(5000)]);
      bidi.close();
    }
  }
});

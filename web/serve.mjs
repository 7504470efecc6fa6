// A small static server for the browser build: the right types (.wasm, .webmanifest),
// gzip where it helps, and revalidation so a new build is seen at once.
//   node web/serve.mjs DIR [PORT]      (PORT 0 picks a free one)
import { createServer } from 'node:http';
import { createReadStream, readFileSync, statSync } from 'node:fs';
import { extname, join, normalize, sep } from 'node:path';
import { pathToFileURL } from 'node:url';
import { createGzip } from 'node:zlib';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.png': 'image/png',
  '.json': 'application/json', '.webmanifest': 'application/manifest+json', '.txt': 'text/plain',
  '.pack': 'application/octet-stream',
};
const COMPRESS = new Set(['.html', '.js', '.wasm', '.pack', '.json', '.webmanifest']);

// Serves DIR on 127.0.0.1:PORT; resolves to { url, close(), server }. For tests, fault(path)
// may return 'missing' (404), 'corrupt' (bytes changed, same size), 'cut' (the connection
// dropped half-way) or 'short' (its first half, sent whole) to break one file.
export function serve(dir, port = 0, fault = () => null) {
  const root = normalize(dir + sep);
  const server = createServer((req, res) => {
    let path;
    try {
      path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (path.endsWith('/')) path += 'index.html';
    const file = normalize(join(root, path));
    let st;
    try {
      if (!file.startsWith(root)) throw new Error('outside');
      st = statSync(file);
      if (!st.isFile()) throw new Error('not a file');
    } catch {
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
      return;
    }
    const ext = extname(file);
    const broken = fault(path);
    if (broken === 'missing') {
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
      return;
    }
    if (broken === 'corrupt' || broken === 'cut' || broken === 'short') {
      let bytes = readFileSync(file);
      if (broken === 'corrupt') for (let i = 0; i < bytes.length; i += 4096) bytes[i] ^= 0x5a;
      if (broken === 'short') bytes = bytes.subarray(0, bytes.length >> 1);
      res.writeHead(200, { 'Content-Type': TYPES[ext] ?? 'application/octet-stream', 'Content-Length': bytes.length });
      if (broken === 'cut') res.write(bytes.subarray(0, bytes.length >> 1), () => res.destroy());
      else res.end(bytes);
      return;
    }
    const etag = `"${st.size.toString(16)}-${Math.floor(st.mtimeMs).toString(16)}"`;
    const headers = { 'Content-Type': TYPES[ext] ?? 'application/octet-stream', 'Cache-Control': 'no-cache', ETag: etag };
    if (req.headers['if-none-match'] === etag) {
      res.writeHead(304, headers).end();
      return;
    }
    const gzip = COMPRESS.has(ext) && /\bgzip\b/.test(req.headers['accept-encoding'] ?? '');
    if (gzip) headers['Content-Encoding'] = 'gzip';
    else headers['Content-Length'] = st.size;
    res.writeHead(200, headers);
    if (req.method === 'HEAD') {
      res.end();
      return;
    }
    const body = createReadStream(file);
    body.on('error', () => res.destroy());
    (gzip ? body.pipe(createGzip({ level: 6 })) : body).pipe(res);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      const url = `http://127.0.0.1:${server.address().port}/`;
      const sockets = new Set();
      server.on('connection', (s) => { sockets.add(s); s.on('close', () => sockets.delete(s)); });
      resolve({
        url, server,
        close: () => new Promise((done) => { for (const s of sockets) s.destroy(); server.close(() => done()); }),
      });
    });
  });
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? '').href) {
  const [dir, port] = process.argv.slice(2);
  if (!dir) {
    console.error('usage: node web/serve.mjs DIR [PORT]');
    process.exit(2);
  }
  const { url } = await serve(dir, Number(port ?? 8080));
  console.log(`serving ${dir} on ${url}`);
}

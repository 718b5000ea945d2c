// A static file server for the web build's page: plain files, the right
// types (a browser compiles wasm while it downloads only when it is served
// as application/wasm), nothing outside the folder, no special headers.
//
//   node tools/web-serve.mjs DIR [--host ADDRESS] [--port N]
//
// Binds the loopback address unless another is asked for. Prints the URL
// once listening. Also imported by tools/web-play-test.mjs.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8', '.json': 'application/json',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.png': 'image/png',
};

export function serve(dir, { host = '127.0.0.1', port = 0 } = {}) {
  const root = fs.realpathSync(dir);
  const server = http.createServer((req, res) => {
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, { Allow: 'GET, HEAD' }).end();
      return;
    }
    let rel;
    try {
      rel = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (rel.endsWith('/')) rel += 'index.html';
    // Resolved and checked against the folder, links followed: no request
    // reads a file outside it.
    let file;
    try {
      file = fs.realpathSync(path.join(root, path.normalize(rel)));
    } catch {
      res.writeHead(404).end('not found');
      return;
    }
    if (file !== root && !file.startsWith(root + path.sep)) {
      res.writeHead(404).end('not found');
      return;
    }
    fs.stat(file, (err, st) => {
      if (err || !st.isFile()) {
        res.writeHead(404).end('not found');
        return;
      }
      res.writeHead(200, {
        'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
        'Content-Length': st.size,
        'Cache-Control': 'no-cache',
      });
      if (req.method === 'HEAD') res.end();
      else fs.createReadStream(file).pipe(res);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve(server));
  });
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const args = process.argv.slice(2);
  let dir = null, host = '127.0.0.1', port = 8080;
  for (let i = 0; i < args.length; ++i) {
    if (args[i] === '--host') host = args[++i];
    else if (args[i] === '--port') port = Number(args[++i]);
    else dir = args[i];
  }
  if (!dir || !Number.isInteger(port) || port < 0 || port > 65535) {
    console.error('usage: node tools/web-serve.mjs DIR [--host ADDRESS] [--port N]');
    process.exit(2);
  }
  const server = await serve(dir, { host, port });
  const a = server.address();
  const shown = a.family === 'IPv6' ? `[${a.address}]` : a.address;
  console.log(`serving ${dir} at http://${shown}:${a.port}/`);
}

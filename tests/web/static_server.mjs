// A static web server for a folder, as any host would serve the page, on a
// free port of 127.0.0.1: the page's test and its benchmark both load it
// from here. Only node's own modules, so either may import it.
import { createServer } from 'node:http';
import { readFileSync, existsSync, statSync } from 'node:fs';
import { join, extname, resolve, sep } from 'node:path';

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.png': 'image/png', '.txt': 'text/plain', '.json': 'application/json', '.ogg': 'audio/ogg', '.wav': 'audio/wav',
  '.ttf': 'font/ttf' };

// Serves `folder`; `onRequest(path)` hears each file asked for (relative to
// the folder). Resolves to { server, origin } once it listens.
export async function serveFolder(folder, onRequest = () => {}) {
  const root = resolve(folder);
  const server = createServer((req, res) => {
    let path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    if (path.endsWith('/')) path += 'index.html';
    const file = join(root, path);
    if (!(file === root || file.startsWith(root + sep)) || !existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    onRequest(path.slice(1));
    const body = readFileSync(file);
    res.writeHead(200, { 'Content-Type': types[extname(file)] || 'application/octet-stream',
      'Content-Length': body.length, 'Cache-Control': 'no-store' });
    res.end(body);
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  return { server, origin: `http://127.0.0.1:${server.address().port}/` };
}

// Finishes the page in its build directory, once its files are there: the
// app's icons drawn from icon.svg, and the service worker, given the list of
// the page's files and a cache name that is a hash of them (the build's key,
// also written into the page), so that each build keeps its own files apart
// from any other build's.
//   node web/finish_page.mjs WEB_DIRECTORY
import { createHash } from 'node:crypto';
import { readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { deflateSync } from 'node:zlib';

const kIconSizes = [192, 512];
const kWorker = 'sw.js';

// The shapes of an SVG made only of <rect> (with rx) and <circle>, in their
// order, with their fill colours.
function svgShapes(text) {
  const viewBox = /viewBox="([^"]+)"/.exec(text)[1].split(/\s+/).map(Number);
  const shapes = [];
  for (const [, tag, attributes] of text.matchAll(/<(rect|circle)\s([^>]*?)\/>/g)) {
    const value = {};
    for (const [, name, content] of attributes.matchAll(/([\w-]+)="([^"]*)"/g)) value[name] = content;
    const fill = /^#([0-9a-f]{6})$/i.exec(value.fill);
    if (!fill) throw new Error(`icon: a fill other than #rrggbb: ${value.fill}`);
    const colour = [0, 2, 4].map((i) => parseInt(fill[1].slice(i, i + 2), 16));
    const number = (name) => Number(value[name] ?? 0);
    if (tag === 'circle') {
      const [cx, cy, r] = [number('cx'), number('cy'), number('r')];
      shapes.push({ colour, box: [cx - r, cy - r, cx + r, cy + r],
                    inside: (x, y) => (x - cx) ** 2 + (y - cy) ** 2 <= r * r });
    } else {
      const [x0, y0, x1, y1] = [number('x'), number('y'), number('x') + number('width'), number('y') + number('height')];
      const rx = number('rx');
      shapes.push({ colour, box: [x0, y0, x1, y1], inside: (x, y) => {
        if (x < x0 || x > x1 || y < y0 || y > y1) return false;
        // Within the corners' quarter circles.
        const dx = Math.max(x0 + rx - x, 0, x - (x1 - rx));
        const dy = Math.max(y0 + rx - y, 0, y - (y1 - rx));
        return dx * dx + dy * dy <= rx * rx;
      } });
    }
  }
  return { width: viewBox[2], shapes };
}

// RGBA pixels, each shape's edge smoothed by 4 x 4 samples a pixel.
function render({ width, shapes }, size) {
  const scale = size / width;
  const pixels = new Float64Array(size * size * 4);
  for (const { colour, box, inside } of shapes) {
    const [left, top] = box.map((v) => Math.max(0, Math.floor(v * scale)));
    const [right, bottom] = box.slice(2).map((v) => Math.min(size, Math.ceil(v * scale)));
    for (let py = top; py < bottom; ++py) {
      for (let px = left; px < right; ++px) {
        let hits = 0;
        for (let sy = 0; sy < 4; ++sy) {
          for (let sx = 0; sx < 4; ++sx) {
            if (inside((px + (sx + 0.5) / 4) / scale, (py + (sy + 0.5) / 4) / scale)) ++hits;
          }
        }
        if (hits === 0) continue;
        const cover = hits / 16;
        const at = (py * size + px) * 4;
        const alpha = cover + pixels[at + 3] * (1 - cover);
        for (let c = 0; c < 3; ++c) {
          pixels[at + c] = (colour[c] * cover + pixels[at + c] * pixels[at + 3] * (1 - cover)) / alpha;
        }
        pixels[at + 3] = alpha;
      }
    }
  }
  return pixels.map((v, i) => Math.round(i % 4 === 3 ? v * 255 : v));
}

const kCrcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = kCrcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function pngChunk(type, data) {
  const chunk = Buffer.alloc(12 + data.length);
  chunk.writeUInt32BE(data.length, 0);
  chunk.write(type, 4, 'latin1');
  data.copy(chunk, 8);
  chunk.writeUInt32BE(crc32(chunk.subarray(4, 8 + data.length)), 8 + data.length);
  return chunk;
}

// An 8-bit RGBA PNG, each row unfiltered.
function png(pixels, size) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header.set([8, 6, 0, 0, 0], 8);
  const rows = Buffer.alloc(size * (size * 4 + 1));
  for (let y = 0; y < size; ++y) {
    rows.set(pixels.subarray(y * size * 4, (y + 1) * size * 4), y * (size * 4 + 1) + 1);
  }
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), pngChunk('IHDR', header),
                        pngChunk('IDAT', deflateSync(rows, { level: 9 })), pngChunk('IEND', Buffer.alloc(0))]);
}

const directory = process.argv[2];
if (!directory) {
  console.error('usage: finish_page.mjs WEB_DIRECTORY');
  process.exit(2);
}
const icon = svgShapes(readFileSync(join(directory, 'icon.svg'), 'utf8'));
for (const size of kIconSizes) writeFileSync(join(directory, `icon-${size}.png`), png(render(icon, size), size));

// The build's key goes into the page as well, which the hash takes with the
// key left out, so that a page finished again gets the same key.
const kBuildMeta = /(<meta name="calcomb-build" content=")[^"]*(">)/;
const pagePath = join(directory, 'index.html');
const page = readFileSync(pagePath, 'utf8');
if (!kBuildMeta.test(page)) throw new Error('index.html: no <meta name="calcomb-build">');
const files = readdirSync(directory).filter((name) => name !== kWorker && statSync(join(directory, name)).isFile()).sort();
const hash = createHash('sha256');
for (const name of files) {
  hash.update(`${name}\0`).update(name === 'index.html' ? page.replace(kBuildMeta, '$1$2') : readFileSync(join(directory, name)));
}
const build = hash.digest('hex').slice(0, 16);
writeFileSync(pagePath, page.replace(kBuildMeta, `$1${build}$2`));
const worker = readFileSync(new URL('service_worker.js', import.meta.url), 'utf8')
  .replace('@BUILD@', build)
  .replace("['@FILES@']", JSON.stringify(files));
writeFileSync(join(directory, kWorker), worker);

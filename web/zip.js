// The worker that makes the zip of a job's outputs, away from the page so
// that the page keeps answering while a large job's files are compressed.
// It packs files given as Blobs, and makes the archive of packed files as
// one Blob: each entry deflated with the browser's CompressionStream (stored
// where the browser has none), with its CRC-32 and sizes, names in UTF-8,
// and zip64 records wherever a size or an offset does not fit in 32 bits, so
// that every unzip tool and every system's file manager opens it.
"use strict";

const LIMIT32 = 0xffffffff;  // a 32-bit field holding this means "see the zip64 record"
const LIMIT16 = 0xffff;
const DEFLATED = 8;
const STORED = 0;

const CRC_TABLE = (() => {
  const t = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c >>> 0;
  }
  return t;
})();

// Continues a CRC-32 (kept inverted, as the running register) over bytes.
function crcUpdate(c, bytes) {
  for (let i = 0; i < bytes.length; i++) c = CRC_TABLE[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return c;
}

// One file's data as it goes into the archive: the file read once as a
// stream, its CRC taken on the way to the compressor.
async function packEntry(blob, deflate) {
  let crc = 0xffffffff;
  const counted = blob.stream().pipeThrough(new TransformStream({
    transform(chunk, out) {
      crc = crcUpdate(crc, chunk);
      out.enqueue(chunk);
    },
  }));
  const packed = deflate ? counted.pipeThrough(new CompressionStream("deflate-raw")) : counted;
  const data = await new Response(packed).blob();
  return { method: deflate ? DEFLATED : STORED, crc: (crc ^ 0xffffffff) >>> 0, size: blob.size, data: data };
}

// The time of day and the date as MS-DOS keeps them, local time.
function dosTime(when) {
  return {
    time: (when.getHours() << 11) | (when.getMinutes() << 5) | (when.getSeconds() >> 1),
    date: (Math.max(when.getFullYear(), 1980) - 1980) << 9 | ((when.getMonth() + 1) << 5) | when.getDate(),
  };
}

// Which of an entry's fields need zip64: its two sizes go together, its
// offset on its own. always64 writes every field the zip64 way.
function wide(entry, always64) {
  return {
    sizes: always64 || entry.size >= LIMIT32 || entry.data.size >= LIMIT32,
    offset: always64 || entry.offset >= LIMIT32,
  };
}

// The zip64 extra field (tag 1) with the given 64-bit values, in the order
// the format lays them down.
function zip64Extra(values) {
  const v = new DataView(new ArrayBuffer(4 + 8 * values.length));
  v.setUint16(0, 0x0001, true);
  v.setUint16(2, 8 * values.length, true);
  values.forEach((x, k) => v.setBigUint64(4 + 8 * k, BigInt(x), true));
  return new Uint8Array(v.buffer);
}

// The fields a local header and a central directory entry share, from
// "version needed" to the uncompressed size.
function setCommon(v, at, entry, big, when) {
  v.setUint16(at, big.sizes || big.offset ? 45 : 20, true);  // version needed: zip64 or 2.0
  v.setUint16(at + 2, 0x0800, true);                          // the name is UTF-8
  v.setUint16(at + 4, entry.method, true);
  v.setUint16(at + 6, when.time, true);
  v.setUint16(at + 8, when.date, true);
  v.setUint32(at + 10, entry.crc, true);
  v.setUint32(at + 14, big.sizes ? LIMIT32 : entry.data.size, true);
  v.setUint32(at + 18, big.sizes ? LIMIT32 : entry.size, true);
}

function localHeader(entry, big, when) {
  const extra = big.sizes ? zip64Extra([entry.size, entry.data.size]) : new Uint8Array(0);
  const v = new DataView(new ArrayBuffer(30));
  v.setUint32(0, 0x04034b50, true);
  setCommon(v, 4, entry, big, when);
  v.setUint16(26, entry.name.length, true);
  v.setUint16(28, extra.length, true);
  return [v.buffer, entry.name, extra];
}

function centralEntry(entry, big, when) {
  const values = [];
  if (big.sizes) values.push(entry.size, entry.data.size);
  if (big.offset) values.push(entry.offset);
  const extra = values.length ? zip64Extra(values) : new Uint8Array(0);
  const v = new DataView(new ArrayBuffer(46));
  v.setUint32(0, 0x02014b50, true);
  // Made on Unix: unzip reads a name from an MS-DOS system in its code page,
  // whatever the UTF-8 flag says; the file is an ordinary one, rw-r--r--.
  v.setUint16(4, (3 << 8) | (big.sizes || big.offset ? 45 : 20), true);
  setCommon(v, 6, entry, big, when);
  v.setUint16(28, entry.name.length, true);
  v.setUint16(30, extra.length, true);
  v.setUint32(38, 0o100644 * 0x10000, true);
  v.setUint32(42, big.offset ? LIMIT32 : entry.offset, true);
  return [v.buffer, entry.name, extra];
}

// The end of the archive: where the central directory starts, how long it
// is and how many entries it holds, with the zip64 record and its locator
// before the classic record when any of those does not fit.
function endRecords(count, start, length, always64) {
  const big = always64 || count >= LIMIT16 || start >= LIMIT32 || length >= LIMIT32;
  const parts = [];
  if (big) {
    const z = new DataView(new ArrayBuffer(56 + 20));
    z.setUint32(0, 0x06064b50, true);
    z.setBigUint64(4, 44n, true);          // the size of the rest of this record
    z.setUint16(12, 45, true);
    z.setUint16(14, 45, true);
    z.setBigUint64(24, BigInt(count), true);
    z.setBigUint64(32, BigInt(count), true);
    z.setBigUint64(40, BigInt(length), true);
    z.setBigUint64(48, BigInt(start), true);
    z.setUint32(56, 0x07064b50, true);     // the locator
    z.setBigUint64(64, BigInt(start + length), true);
    z.setUint32(72, 1, true);              // disks in all
    parts.push(z.buffer);
  }
  const end = new DataView(new ArrayBuffer(22));
  end.setUint32(0, 0x06054b50, true);
  end.setUint16(8, big ? LIMIT16 : count, true);
  end.setUint16(10, big ? LIMIT16 : count, true);
  end.setUint32(12, big ? LIMIT32 : length, true);
  end.setUint32(16, big ? LIMIT32 : start, true);
  parts.push(end.buffer);
  return parts;
}

// files: [{ name, entry }], each entry as packEntry made it; returns the
// archive as a Blob.
function makeZip(files, options) {
  const when = dosTime(new Date());
  const encoder = new TextEncoder();
  const parts = [];
  const central = [];
  let offset = 0;
  for (const f of files) {
    const entry = Object.assign({ name: encoder.encode(f.name), offset: offset }, f.entry);
    const big = wide(entry, options.always64);
    const local = localHeader(entry, big, when);
    parts.push(...local, entry.data);
    central.push(...centralEntry(entry, big, when));
    offset += local.reduce((n, p) => n + p.byteLength, 0) + entry.data.size;
  }
  const length = central.reduce((n, p) => n + p.byteLength, 0);
  return new Blob([...parts, ...central, ...endRecords(files.length, offset, length, options.always64)],
    { type: "application/zip" });
}

// Two requests: pack one file (the long part, which the page shares among
// several of these workers), and make the archive of packed files.
self.onmessage = async (event) => {
  const m = event.data;
  try {
    if (m.kind === "pack") {
      self.postMessage({ kind: "packed", entry: await packEntry(m.blob, typeof CompressionStream === "function") });
    } else if (m.kind === "zip") {
      self.postMessage({ kind: "zip", blob: makeZip(m.files, { always64: m.always64 === true }) });
    }
  } catch (e) {
    self.postMessage({ kind: "failed", message: e && e.message ? e.message : String(e) });
  }
};

// The worker that runs one job: the engine (the program built to WebAssembly)
// comes before this text in the same script. It takes the input files (the
// job's, or a table of trial results), places them in its own file system,
// and then either reads the job's heads for the page (preview) or runs the
// program's own command line on them (run: a job, or `prepare` on a
// table), handing back the console's lines as they come and every file
// the program wrote at the end. A worker serves one message:
// every job starts from a fresh engine, made ready as soon as the worker
// starts, so that a worker the page starts ahead of time has it ready when
// its message comes.
"use strict";

const JOB_FOLDER = "/job";
const engineReady = createProxscreen({
  noInitialRun: true,
  print: (line) => post({ kind: "out", line: line.replace(/\r$/, "") }),
  printErr: (line) => post({ kind: "err", line: line.replace(/\r$/, "") }),
});
let engine = null;
let inputs = [];  // the names of the input files in the job's folder

function post(message, transfer) {
  self.postMessage(message, transfer || []);
}

async function start(files) {
  engine = await engineReady;
  engine.FS.filesystems.MEMFS.expandFileStorage = expandFileStorage;
  engine.FS.mkdir(JOB_FOLDER);
  engine.FS.chdir(JOB_FOLDER);
  inputs = [];
  for (const f of files) {
    // The file system keeps the bytes the page handed over, uncopied.
    engine.FS.writeFile(f.name, new Uint8Array(f.bytes), { canOwn: true });
    inputs.push(f.name);
  }
}

// The outputs of a large job grow to tens of megabytes in the worker's file
// system, whose own growth by an eighth at a time copies each file some
// thirty times over. Here a file grows in place, in a buffer that can be
// resized, and moves to a larger one only every sixteenfold; where the
// browser has no such buffers, it doubles, which copies it about twice in
// all.
function expandFileStorage(node, wanted) {
  const old = node.contents;
  const had = old ? old.length : 0;
  if (had >= wanted) return;
  const room = Math.max(wanted, had * 2, 65536);
  const buffer = old ? old.buffer : null;
  if (buffer && buffer.resizable && old.byteOffset === 0 && buffer.maxByteLength >= room) {
    buffer.resize(room);  // the view tracks the buffer's length
    return;
  }
  let grown = null;
  try {
    grown = new Uint8Array(new ArrayBuffer(room, { maxByteLength: Math.min(2 ** 31, Math.max(room * 16, 2 ** 26)) }));
  } catch (e) {
    grown = null;  // no resizable buffers, or no room to reserve for one
  }
  if (grown === null || !grown.buffer.resizable) grown = new Uint8Array(room);
  if (node.usedBytes > 0) grown.set(old.subarray(0, node.usedBytes), 0);
  node.contents = grown;
}

// A file's bytes as a buffer of their own to hand to the page: a resizable
// buffer made fixed (which browsers may do by copying it; a Blob takes no
// resizable one), the file's own buffer where it is exactly full, else a
// copy. The engine is not used after this.
function fileBuffer(name) {
  const node = engine.FS.lookupPath(JOB_FOLDER + "/" + name).node;
  const contents = node.contents;
  const used = node.usedBytes;
  if (!contents || used === 0) return new ArrayBuffer(0);
  const buffer = contents.buffer;
  if (contents.byteOffset === 0) {
    if (buffer.resizable && typeof buffer.transferToFixedLength === "function") {
      return buffer.transferToFixedLength(used);
    }
    if (!buffer.resizable && buffer.byteLength === used) return buffer;
  }
  return contents.slice(0, used).buffer;
}

function preview(prx, naq) {
  const at = engine.ccall("proxscreen_preview", "number", ["string", "string"], [prx, naq]);
  return JSON.parse(engine.UTF8ToString(at));
}

// `subject` is what the program was doing, for the messages of an engine
// that stopped short: "the job" or "preparing the table".
function run(args, subject) {
  let status;
  const started = performance.now();
  try {
    status = engine.callMain(args);
  } catch (e) {
    // The engine stopped short (a trap, or memory the browser would not give).
    const text = e && e.message ? e.message : String(e);
    const memory = /memory|allocation|Cannot enlarge/i.test(text);
    post({
      kind: "err",
      line: memory
        ? "proxscreen: out of memory: " + subject + " needs more memory than this browser gives a page (" + text + ")"
        : "proxscreen: " + subject + " stopped: " + text,
    });
    status = 1;
  }
  const ms = performance.now() - started;
  const outputs = [];
  const transfer = [];
  for (const name of engine.FS.readdir(JOB_FOLDER)) {
    if (name === "." || name === ".." || inputs.includes(name)) continue;
    const bytes = fileBuffer(name);
    outputs.push({ name: name, bytes: bytes });
    transfer.push(bytes);
  }
  post({ kind: "done", status: status, ms: ms, outputs: outputs }, transfer);
}

self.onmessage = async (event) => {
  const m = event.data;
  try {
    if (m.kind === "preview") {
      await start(m.files);
      post({ kind: "preview", facts: preview(m.prx, m.naq) });
    } else if (m.kind === "run") {
      await start(m.files);
      run(m.args, m.subject || "the job");
    }
  } catch (e) {
    post({ kind: "failed", message: e && e.message ? e.message : String(e) });
  }
};

// The worker that runs one job: the engine (the program built to WebAssembly)
// comes before this text in the same script. It takes the two input files,
// places them in its own file system under the job's name, and then either
// reads their heads for the page (preview) or runs the job with the
// program's own command line (run), handing back the console's lines as
// they come and every output file at the end. A worker serves one message:
// every job starts from a fresh engine.
"use strict";

const JOB_FOLDER = "/job";
let engine = null;
let inputs = [];  // the names of the input files in the job's folder

function post(message, transfer) {
  self.postMessage(message, transfer || []);
}

async function start(files) {
  engine = await createProxscreen({
    noInitialRun: true,
    print: (line) => post({ kind: "out", line: line.replace(/\r$/, "") }),
    printErr: (line) => post({ kind: "err", line: line.replace(/\r$/, "") }),
  });
  // The outputs of a large job grow to tens of megabytes in the worker's
  // file system, whose own growth by an eighth at a time copies each file
  // some thirty times over; doubling copies it about twice.
  engine.FS.filesystems.MEMFS.expandFileStorage = (node, wanted) => {
    const had = node.contents ? node.contents.length : 0;
    if (had >= wanted) return;
    const old = node.contents;
    node.contents = new Uint8Array(Math.max(wanted, had * 2, 256));
    if (node.usedBytes > 0) node.contents.set(old.subarray(0, node.usedBytes), 0);
  };
  engine.FS.mkdir(JOB_FOLDER);
  engine.FS.chdir(JOB_FOLDER);
  inputs = [];
  for (const f of files) {
    engine.FS.writeFile(f.name, new Uint8Array(f.bytes));
    inputs.push(f.name);
  }
}

function preview(prx, naq) {
  const at = engine.ccall("proxscreen_preview", "number", ["string", "string"], [prx, naq]);
  return JSON.parse(engine.UTF8ToString(at));
}

function run(args) {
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
        ? "proxscreen: out of memory: the job needs more memory than this browser gives a page (" + text + ")"
        : "proxscreen: the job stopped: " + text,
    });
    status = 1;
  }
  const ms = performance.now() - started;
  const outputs = [];
  const transfer = [];
  for (const name of engine.FS.readdir(JOB_FOLDER)) {
    if (name === "." || name === ".." || inputs.includes(name)) continue;
    const bytes = engine.FS.readFile(name);
    outputs.push({ name: name, bytes: bytes.buffer });
    transfer.push(bytes.buffer);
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
      run(m.args);
    }
  } catch (e) {
    post({ kind: "failed", message: e && e.message ? e.message : String(e) });
  }
};

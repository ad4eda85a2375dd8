// The page's own script: takes the two input files, shows what the job is,
// runs it in a worker (the program built to WebAssembly, from this same
// file), shows the console and standard error as they come, and offers the
// outputs as downloads, one by one and as one zip (made in a worker of its
// own).
"use strict";

const $ = (id) => document.getElementById(id);

// The worker's script: the engine and the worker's glue, both inlined in this
// page, since a page opened from disk cannot load a script by URL.
const workerUrl = URL.createObjectURL(
  new Blob([$("engine").textContent, "\n", $("worker").textContent], { type: "text/javascript" }));
const zipperUrl = URL.createObjectURL(new Blob([$("zipper").textContent], { type: "text/javascript" }));

// What each exit status of the program means.
const STATUS_WORDS = {
  0: "the job ran to its end",
  1: "a fatal error: cannot open, end of file, unreadable value, value out of range, read or write failed",
  2: "a wrong command line",
  3: "the job was refused",
};

// The order in which the outputs are listed: by what ends their names.
const OUTPUT_ORDER = [".ELM", ".EMA", ".MAE", ".pairs.csv", ".locations.csv", ".html"];

const picked = { prx: null, naq: null };  // File objects
let job = null;        // { name, files: [{ name, bytes }] }, once both files are read
let worker = null;     // the worker of the preview or of the running job
let spare = null;      // a worker started ahead, its engine getting ready, for the next preview or run

// What the last run's downloads hold, released before the next run: their
// object URLs, the hidden frames that started them, and the workers making
// the zip, while they work.
const offered = { urls: [], frames: [], zippers: [] };

function setState(state) {
  document.body.dataset.state = state;
  $("run").disabled = state === "running" || job === null;
}

function jobName(fileName) {
  return fileName.replace(/\.prx$/i, "");
}

async function choose(fileList) {
  for (const f of Array.from(fileList)) {
    if (/\.prx$/i.test(f.name)) picked.prx = f;
    else if (/\.naq$/i.test(f.name)) picked.naq = f;
  }
  const names = [picked.prx, picked.naq].filter((f) => f !== null).map((f) => f.name);
  $("chosen").textContent = names.length ? "Chosen: " + names.join(", ") : "No PRX or NAQ file among those.";
  if (picked.prx === null || picked.naq === null) {
    $("chosen").textContent += picked.prx === null ? " (the PRX file is missing)" : " (the NAQ file is missing)";
    return;
  }
  // The job takes its name from the PRX file; the NAQ file is placed beside
  // it under the same name, as the program expects.
  const name = jobName(picked.prx.name);
  job = {
    name: name,
    files: [
      { name: name + ".PRX", bytes: await picked.prx.arrayBuffer() },
      { name: name + ".NAQ", bytes: await picked.naq.arrayBuffer() },
    ],
  };
  preview();
}

// A worker for the next preview or run, started while the page waits for
// the user, so that its engine (some 900 KB of WebAssembly to compile) is
// ready when it is asked for.
function warmUp() {
  if (spare === null) spare = new Worker(workerUrl);
}

function startWorker(onMessage) {
  if (worker !== null) worker.terminate();
  const w = spare !== null ? spare : new Worker(workerUrl);
  spare = null;
  w.onmessage = (event) => onMessage(event.data);
  w.onerror = (event) => {
    event.preventDefault();
    finish(null, "The page could not run the job: " + (event.message || "the worker stopped"));
  };
  worker = w;
  return w;
}

function preview() {
  setState("preview");
  const w = startWorker((m) => {
    if (m.kind !== "preview") return;
    w.terminate();
    if (worker === w) worker = null;
    showPreview(m.facts);
    setState("ready");
    warmUp();
  });
  w.postMessage({ kind: "preview", files: job.files, prx: job.name + ".PRX", naq: job.name + ".NAQ" });
}

function showPreview(facts) {
  $("job").hidden = false;
  const error = $("preview-error");
  error.hidden = !facts.error;
  error.textContent = facts.error || "";
  $("title").textContent = facts.error ? job.name : facts.title || "(untitled job)";
  const options = $("options");
  options.replaceChildren();
  $("dimensions").textContent = "";
  if (facts.error) return;
  for (const words of [facts.options[0], facts.options[1], "measure: " + facts.options[2]]) {
    const li = document.createElement("li");
    li.textContent = words;
    options.append(li);
  }
  const li = document.createElement("li");
  li.textContent = "Option letters as read: " + facts.letters;
  options.append(li);
  const [years, locations, genotypes] = facts.prx;
  let text = years + " years, " + locations + " locations, " + genotypes + " genotypes; sequential analysis from year " +
    facts.sequence[0] + " to " + facts.sequence[1] + ".";
  if (facts.naq.join() !== facts.prx.join()) {
    text += " The NAQ file counts " + facts.naq.join(", ") + ": the job will be refused.";
  }
  $("dimensions").textContent = text;
}

function commandLine() {
  const args = [];
  if ($("opt-tables").checked) args.push("--tables");
  if ($("opt-report").checked) args.push("--report");
  if ($("opt-workspace").checked) args.push("--workspace", "auto");
  args.push("--", job.name);
  return args;
}

let started = 0;

function run() {
  if (job === null) return;
  releaseOffered();
  $("console").textContent = "";
  $("errors").textContent = "";
  $("status").textContent = "";
  $("status").className = "";
  $("outputs").hidden = true;
  $("report").hidden = true;
  $("report-frame").removeAttribute("src");
  $("files").replaceChildren();
  setState("running");
  const args = commandLine();
  $("progress").textContent = "Running proxscreen " + args.join(" ") + " …";
  started = performance.now();
  const w = startWorker((m) => {
    if (m.kind === "out") appendLine($("console"), m.line);
    else if (m.kind === "err") appendLine($("errors"), m.line);
    else if (m.kind === "done") finish(m, null);
    else if (m.kind === "failed") finish(null, "The page could not run the job: " + m.message);
  });
  w.postMessage({ kind: "run", files: job.files, args: args });
}

function appendLine(pre, line) {
  pre.append(line + "\n");
  pre.scrollTop = pre.scrollHeight;
}

function finish(result, failure) {
  if (worker !== null) worker.terminate();
  worker = null;
  warmUp();
  $("progress").textContent = "";
  const status = $("status");
  if (result === null) {
    status.dataset.ms = String(Math.round(performance.now() - started));
    status.textContent = failure;
    status.className = "failed";
    status.dataset.status = "failed";
    setState("done");
    return;
  }
  // The time in all runs until the outputs are offered, their files made
  // into downloads included.
  showOutputs(result.outputs);
  const ms = performance.now() - started;
  status.dataset.ms = String(Math.round(ms));
  status.dataset.status = String(result.status);
  status.dataset.jobMs = String(Math.round(result.ms));
  status.className = result.status === 0 ? "ok" : "failed";
  status.textContent = "Exit status " + result.status + ": " + (STATUS_WORDS[result.status] || "unknown") +
    " (the job " + (result.ms / 1000).toFixed(2) + " s, " + (ms / 1000).toFixed(2) + " s in all).";
  setState("done");
}

function rank(name) {
  const k = OUTPUT_ORDER.findIndex((end) => name.endsWith(end));
  return k < 0 ? OUTPUT_ORDER.length : k;
}

// ---------------------------------------------------------------- downloads

function releaseOffered() {
  for (const url of offered.urls) URL.revokeObjectURL(url);
  for (const frame of offered.frames) frame.remove();
  for (const w of offered.zippers) w.terminate();
  offered.urls = [];
  offered.frames = [];
  offered.zippers = [];
}

function objectUrl(blob) {
  const url = URL.createObjectURL(blob);
  offered.urls.push(url);
  return url;
}

// Saves url as name, from a hidden frame made for this one download:
// Chromium takes at most ten downloads a second from any one frame and drops
// the rest without a word, a limit that a user clicking through the links,
// or taking a second job's files right after the first's, goes past. The
// frames stay until the next run, since a frame removed at once may take
// its download with it.
function save(name, url) {
  const frame = document.createElement("iframe");
  frame.hidden = true;
  document.body.append(frame);
  offered.frames.push(frame);
  const doc = frame.contentDocument;
  const a = doc.createElement("a");
  a.href = url;
  a.download = name;
  doc.body.append(a);
  a.click();
}

// A link that saves a file. It keeps the file's URL and name, so that the
// browser's own "Save link as" and dragging the link work too.
function downloadLink(name, url) {
  const a = document.createElement("a");
  a.href = url;
  a.download = name;
  a.textContent = name;
  a.addEventListener("click", (event) => {
    event.preventDefault();
    save(name, url);
  });
  return a;
}

function contentType(name) {
  if (name.endsWith(".html")) return "text/html";
  return name.endsWith(".csv") ? "text/csv" : "application/octet-stream";
}

function showOutputs(outputs) {
  outputs.sort((a, b) => rank(a.name) - rank(b.name) || (a.name < b.name ? -1 : 1));
  const files = outputs.map((o) => ({ name: o.name, blob: new Blob([o.bytes], { type: contentType(o.name) }) }));
  const list = $("files");
  for (const f of files) {
    const url = objectUrl(f.blob);
    const li = document.createElement("li");
    li.append(downloadLink(f.name, url), sizeNote(f.blob.size));
    list.append(li);
    if (f.name.endsWith(".html")) showReport(url);
  }
  offerZip(files);
  $("outputs").hidden = files.length === 0;
}

function sizeNote(bytes) {
  const size = document.createElement("span");
  size.textContent = " " + bytes.toLocaleString("en") + " bytes";
  return size;
}

function showReport(url) {
  $("report-frame").src = url;
  $("report-tab").href = url;
  $("report").hidden = false;
}

// The zip is made when it is first asked for: compressing a large job's
// files takes a while, which the page would otherwise spend on every run.
// It is saved when it is ready; clicks while it is being made add nothing.
function offerZip(files) {
  const zip = $("zip");
  const name = job.name + ".zip";
  zip.removeAttribute("href");
  zip.download = name;
  $("zip-note").textContent = "";
  zip.onclick = (event) => {
    event.preventDefault();
    if (zip.hasAttribute("href")) save(name, zip.href);
    else if (offered.zippers.length === 0) makeZip(files, name);
  };
}

function makeZip(files, name) {
  const zip = $("zip");
  const note = $("zip-note");
  note.textContent = " being compressed …";
  const workers = zipWorkers(zipperUrl);
  offered.zippers = workers;
  // Whether this zip is still the one offered (no other run has started
  // since), its workers then stopped.
  const stillOffered = () => {
    if (offered.zippers !== workers) return false;
    for (const w of workers) w.terminate();
    offered.zippers = [];
    return true;
  };
  zipFiles(files, workers).then((blob) => {
    if (!stillOffered()) return;
    zip.href = objectUrl(blob);
    note.textContent = sizeNote(blob.size).textContent;
    save(name, zip.href);
  }, (error) => {
    if (stillOffered()) note.textContent = " could not be made: " + error.message;
  });
}

// The workers that make a zip: compressing is the long part of it, and the
// files are shared among them, one a core up to four, a core left to the
// page. (A worker cannot start workers of its own in a page opened from
// disk, so the page starts them all.)
function zipWorkers(url) {
  const n = Math.max(1, Math.min(4, (navigator.hardwareConcurrency || 2) - 1));
  return Array.from({ length: n }, () => new Worker(url));
}

// One request to a worker of the zip, answered by one message.
function ask(w, message) {
  return new Promise((resolve, reject) => {
    w.onmessage = (event) => {
      if (event.data.kind === "failed") reject(new Error(event.data.message));
      else resolve(event.data);
    };
    w.onerror = (event) => {
      event.preventDefault();
      reject(new Error(event.message || "the worker stopped"));
    };
    w.postMessage(message);
  });
}

// The zip of files [{ name, blob }] as a Blob: each worker packs the largest
// file left as it comes free, and the first makes the archive of them all,
// in the files' order. always64 asks for every field the zip64 way.
async function zipFiles(files, workers, always64) {
  const packed = new Array(files.length);
  const queue = files.map((f, k) => k).sort((a, b) => files[b].blob.size - files[a].blob.size);
  await Promise.all(workers.map(async (w) => {
    while (queue.length > 0) {
      const k = queue.shift();
      packed[k] = { name: files[k].name, entry: (await ask(w, { kind: "pack", blob: files[k].blob })).entry };
    }
  }));
  return (await ask(workers[0], { kind: "zip", files: packed, always64: always64 === true })).blob;
}

// ---------------------------------------------------------------- wiring

$("pick").addEventListener("change", (event) => choose(event.target.files));
const drop = $("drop");
drop.addEventListener("dragover", (event) => {
  event.preventDefault();
  drop.classList.add("over");
});
drop.addEventListener("dragleave", () => drop.classList.remove("over"));
drop.addEventListener("drop", (event) => {
  event.preventDefault();
  drop.classList.remove("over");
  choose(event.dataTransfer.files);
});
$("run").addEventListener("click", run);
setState("empty");
warmUp();

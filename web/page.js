// The page's own script: takes the job's two input files, or a table of
// trial results that it prepares into them first (`proxscreen prepare`, in a
// worker, with the options of a small form), shows what the job is, runs it
// in a worker (the program built to WebAssembly, from this same file), shows
// the console and standard error as they come, and offers the outputs as
// downloads, one by one and as one zip (made in a worker of its own).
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

// What each exit status of `proxscreen prepare` means.
const PREPARE_STATUS_WORDS = {
  0: "the job was prepared",
  1: "a fatal error in the table: nothing was prepared",
  2: "a wrong option, or a column not found or found twice in the header: nothing was prepared",
};

// The order in which the outputs are listed: by what ends their names.
const OUTPUT_ORDER = [".ELM", ".EMA", ".MAE", ".pairs.csv", ".locations.csv", ".html"];
const PREPARED_ORDER = [".PRX", ".NAQ", ".names.csv"];

// A table of trial results is a file of these; a names.csv chosen with a
// job's PRX or NAQ file is that job's full names instead.
const TABLE_FILE = /\.(csv|tsv|txt)$/i;
const NAMES_FILE = /\.names\.csv$/i;

// The form's columns, each passed as its option when given, and the
// options passed only when they differ from the command's defaults.
const PREPARE_COLUMNS = ["year", "location", "genotype", "value", "trial"];
const PREPARE_DEFAULTS = { "min-genotypes": "5", "own-r": "0.999" };

const picked = { prx: null, naq: null, names: null };  // File objects
// The table chosen, { name, bytes, prepared }, prepared once its job is
// made: { args, job }, the command line it was made with and the job.
let table = null;
let job = null;        // { name, files: [{ name, bytes }] }, once its files are read or prepared
let worker = null;     // the worker of the preview or of the running job
let spare = null;      // a worker started ahead, its engine getting ready, for the next preview or run

// What the last run's downloads hold, released before the next run: their
// object URLs, the hidden frames that started them, and the workers making
// the zip, while they work. The prepared files are offered apart, and stay
// until the next table is prepared.
const offered = { urls: [], frames: [], zippers: [] };
const preparedOffer = { urls: [], frames: [], zippers: [] };

// The form stays as it is while a worker works on the table or its job, so
// that what it shows is what the files were prepared with.
function setState(state) {
  document.body.dataset.state = state;
  const busy = state === "running" || state === "preparing" || state === "preview";
  $("run").disabled = state === "running" || job === null;
  for (const element of $("prepare-form").elements) element.disabled = busy;
}

function jobName(fileName) {
  return fileName.replace(/\.prx$/i, "");
}

// The files dropped or chosen: a job's PRX and NAQ files (with its
// names.csv, if it comes along), which may come one drop at a time, or one
// table of trial results.
function choose(fileList) {
  const files = Array.from(fileList);
  const pairFiles = files.filter((f) => /\.(prx|naq)$/i.test(f.name));
  const withPair = pairFiles.length > 0 || (table === null && (picked.prx !== null || picked.naq !== null));
  const tables = files.filter((f) => TABLE_FILE.test(f.name) && !(withPair && NAMES_FILE.test(f.name)));
  if (pairFiles.length === 0 && tables.length > 1) {
    $("chosen").textContent = "One table at a time: " + tables.map((f) => f.name).join(", ") + ".";
  } else if (pairFiles.length === 0 && tables.length === 1) {
    chooseTable(tables[0]);
  } else {
    choosePair(files);
  }
}

async function choosePair(files) {
  if (table !== null) {
    table = null;
    releaseOffered(preparedOffer);
    $("table").hidden = true;
  }
  for (const f of files) {
    if (/\.prx$/i.test(f.name)) picked.prx = f;
    else if (/\.naq$/i.test(f.name)) picked.naq = f;
    else if (NAMES_FILE.test(f.name)) picked.names = f;
  }
  const names = [picked.prx, picked.naq].filter((f) => f !== null).map((f) => f.name);
  $("chosen").textContent = names.length ? "Chosen: " + names.join(", ") : "No PRX or NAQ file among those.";
  if (picked.prx === null || picked.naq === null) {
    $("chosen").textContent += picked.prx === null ? " (the PRX file is missing)" : " (the NAQ file is missing)";
    return;
  }
  // The job takes its name from the PRX file; the NAQ file is placed beside
  // it under the same name, as the program expects. A names.csv goes with
  // the job of its own name only, so that one left from another job's
  // drop cannot give this job its names.
  const name = jobName(picked.prx.name);
  const jobFiles = [
    { name: name + ".PRX", bytes: await picked.prx.arrayBuffer() },
    { name: name + ".NAQ", bytes: await picked.naq.arrayBuffer() },
  ];
  if (picked.names !== null && picked.names.name === name + ".names.csv") {
    jobFiles.push({ name: picked.names.name, bytes: await picked.names.arrayBuffer() });
    $("chosen").textContent += ", " + picked.names.name;
  }
  job = { name: name, files: jobFiles };
  preview();
}

// ---------------------------------------------------------------- a table

// A table of another name starts from the command's defaults; the same
// table again (corrected, say) keeps the options given it.
async function chooseTable(file) {
  picked.prx = picked.naq = picked.names = null;
  job = null;
  $("job").hidden = true;
  $("chosen").textContent = "Chosen: " + file.name + ", a table of trial results.";
  const again = table !== null && table.name === file.name;
  if (!again) $("prepare-form").reset();
  table = { name: file.name, bytes: await file.arrayBuffer(), prepared: null };
  $("table").hidden = false;
  $("table-name").textContent = file.name;
  $("prep-title").placeholder = "Prepared from " + file.name;
  if (!again) $("prep-job").value = file.name.replace(/\.[^.]*$/, "") || file.name;
  prepareTable();
}

// The command line of `proxscreen prepare` that the form asks for.
function prepareArgs() {
  const args = ["prepare"];
  for (const name of PREPARE_COLUMNS) {
    const text = $("prep-" + name).value;
    if (text.trim() !== "") args.push("--" + name, text);
  }
  for (const [name, fallback] of Object.entries(PREPARE_DEFAULTS)) {
    const text = $("prep-" + name).value;
    if (text.trim() !== "" && text.trim() !== fallback) args.push("--" + name, text);
  }
  if ($("prep-unweighted").checked) args.push("--unweighted");
  if ($("prep-measure-r").checked) args.push("--measure", "r");
  if ($("prep-title").value !== "") args.push("--title", $("prep-title").value);
  args.push("--", table.name, $("prep-job").value);
  return args;
}

function prepareTable() {
  if (table === null) return;
  releaseOffered(preparedOffer);
  table.prepared = null;
  job = null;
  $("job").hidden = true;
  $("prepare-summary").textContent = "";
  $("prepare-errors").textContent = "";
  $("prepare-errors").hidden = true;
  showPrepareStatus("", "", "");
  $("prepared-files").replaceChildren();
  setState("preparing");
  const args = prepareArgs();
  $("prepare-progress").textContent = "Running proxscreen " + args.join(" ") + " …";
  const lines = { out: [], err: [] };
  const failed = (words) =>
    prepared(null, args, { out: lines.out, err: lines.err.concat(["The page could not prepare the job: " + words]) });
  const w = startWorker((m) => {
    if (m.kind === "out") lines.out.push(m.line);
    else if (m.kind === "err") lines.err.push(m.line);
    else if (m.kind === "done") prepared(m, args, lines);
    else if (m.kind === "failed") failed(m.message);
  }, failed);
  w.postMessage({ kind: "run", files: [{ name: table.name, bytes: table.bytes }], args: args,
                  subject: "preparing the table" });
}

function showPrepareStatus(status, className, words) {
  const shown = $("prepare-status");
  shown.dataset.status = status;
  shown.className = className;
  shown.textContent = words;
}

// The end of a prepare: its summary line and messages as the command gives
// them, then, when it made the job, the job's files offered and previewed.
function prepared(result, args, lines) {
  if (worker !== null) worker.terminate();
  worker = null;
  warmUp();
  $("prepare-progress").textContent = "";
  $("prepare-summary").textContent = lines.out.join("\n");
  $("prepare-errors").textContent = lines.err.map((line) => line + "\n").join("");
  $("prepare-errors").hidden = lines.err.length === 0;
  const prx = result === null ? undefined : result.outputs.find((o) => o.name.endsWith(".PRX"));
  if (result === null || result.status !== 0 || prx === undefined) {
    const words = result === null ? "" : "Exit status " + result.status + ": " +
      (PREPARE_STATUS_WORDS[result.status] || "unknown") + ".";
    showPrepareStatus(result === null ? "failed" : String(result.status), "failed", words);
    setState("table");
    return;
  }
  const files = result.outputs.slice().sort((a, b) => rankIn(PREPARED_ORDER, a.name) - rankIn(PREPARED_ORDER, b.name));
  for (const f of files) {
    const blob = new Blob([f.bytes], { type: contentType(f.name) });
    const li = document.createElement("li");
    li.append(downloadLink(f.name, objectUrl(blob, preparedOffer), preparedOffer), sizeNote(blob.size));
    $("prepared-files").append(li);
  }
  job = { name: prx.name.slice(0, -".PRX".length), files: files.map((f) => ({ name: f.name, bytes: f.bytes })) };
  table.prepared = { args: args.join("\n"), job: job };
  showPrepareStatus("0", "ok", "Exit status 0: " + PREPARE_STATUS_WORDS[0] + "; press Run to screen it.");
  preview();
}

// An option edited after the job was prepared: the job is run only with
// the options it was prepared with, and those again are the same job.
function optionsEdited() {
  const made = table === null ? null : table.prepared;
  if (made === null) return;
  const same = made.args === prepareArgs().join("\n");
  job = same ? made.job : null;
  $("run").disabled = job === null;
  if (same) showPrepareStatus("0", "ok", "Exit status 0: " + PREPARE_STATUS_WORDS[0] + "; press Run to screen it.");
  else showPrepareStatus("0", "stale", "The options differ from those the job was prepared with: press Prepare.");
}

// A worker for the next preview or run, started while the page waits for
// the user, so that its engine (some 900 KB of WebAssembly to compile) is
// ready when it is asked for.
function warmUp() {
  if (spare === null) spare = new Worker(workerUrl);
}

// A worker for onMessage; onFailure takes the words of a worker that
// stopped.
function startWorker(onMessage, onFailure = (words) => finish(null, "The page could not run the job: " + words)) {
  if (worker !== null) worker.terminate();
  const w = spare !== null ? spare : new Worker(workerUrl);
  spare = null;
  w.onmessage = (event) => onMessage(event.data);
  w.onerror = (event) => {
    event.preventDefault();
    onFailure(event.message || "the worker stopped");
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
  const name = job.name;
  releaseOffered(offered);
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
    else if (m.kind === "done") finish(m, null, name);
    else if (m.kind === "failed") finish(null, "The page could not run the job: " + m.message);
  });
  w.postMessage({ kind: "run", files: job.files, args: args });
}

function appendLine(pre, line) {
  pre.append(line + "\n");
  pre.scrollTop = pre.scrollHeight;
}

// The end of a run of job `name`: its outputs offered, or the words of a
// run that failed.
function finish(result, failure, name) {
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
  showOutputs(result.outputs, name);
  const ms = performance.now() - started;
  status.dataset.ms = String(Math.round(ms));
  status.dataset.status = String(result.status);
  status.dataset.jobMs = String(Math.round(result.ms));
  status.className = result.status === 0 ? "ok" : "failed";
  status.textContent = "Exit status " + result.status + ": " + (STATUS_WORDS[result.status] || "unknown") +
    " (the job " + (result.ms / 1000).toFixed(2) + " s, " + (ms / 1000).toFixed(2) + " s in all).";
  setState("done");
}

function rankIn(order, name) {
  const k = order.findIndex((end) => name.endsWith(end));
  return k < 0 ? order.length : k;
}

// ---------------------------------------------------------------- downloads

function releaseOffered(offer) {
  for (const url of offer.urls) URL.revokeObjectURL(url);
  for (const frame of offer.frames) frame.remove();
  for (const w of offer.zippers) w.terminate();
  offer.urls = [];
  offer.frames = [];
  offer.zippers = [];
}

// The URL of a blob offered as a download, kept with `offer`.
function objectUrl(blob, offer) {
  const url = URL.createObjectURL(blob);
  offer.urls.push(url);
  return url;
}

// Saves url as name, from a hidden frame made for this one download:
// Chromium takes at most ten downloads a second from any one frame and drops
// the rest without a word, a limit that a user clicking through the links,
// or taking a second job's files right after the first's, goes past. The
// frames stay with the offer until it is released, since a frame removed
// at once may take its download with it.
function save(name, url, offer) {
  const frame = document.createElement("iframe");
  frame.hidden = true;
  document.body.append(frame);
  offer.frames.push(frame);
  const doc = frame.contentDocument;
  const a = doc.createElement("a");
  a.href = url;
  a.download = name;
  doc.body.append(a);
  a.click();
}

// A link that saves a file. It keeps the file's URL and name, so that the
// browser's own "Save link as" and dragging the link work too.
function downloadLink(name, url, offer) {
  const a = document.createElement("a");
  a.href = url;
  a.download = name;
  a.textContent = name;
  a.addEventListener("click", (event) => {
    event.preventDefault();
    save(name, url, offer);
  });
  return a;
}

function contentType(name) {
  if (name.endsWith(".html")) return "text/html";
  return name.endsWith(".csv") ? "text/csv" : "application/octet-stream";
}

function showOutputs(outputs, name) {
  outputs.sort((a, b) => rankIn(OUTPUT_ORDER, a.name) - rankIn(OUTPUT_ORDER, b.name) || (a.name < b.name ? -1 : 1));
  const files = outputs.map((o) => ({ name: o.name, blob: new Blob([o.bytes], { type: contentType(o.name) }) }));
  const list = $("files");
  for (const f of files) {
    const url = objectUrl(f.blob, offered);
    const li = document.createElement("li");
    li.append(downloadLink(f.name, url, offered), sizeNote(f.blob.size));
    list.append(li);
    if (f.name.endsWith(".html")) showReport(url);
  }
  offerZip(files, name + ".zip");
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
function offerZip(files, name) {
  const zip = $("zip");
  zip.removeAttribute("href");
  zip.download = name;
  $("zip-note").textContent = "";
  zip.onclick = (event) => {
    event.preventDefault();
    if (zip.hasAttribute("href")) save(name, zip.href, offered);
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
    zip.href = objectUrl(blob, offered);
    note.textContent = sizeNote(blob.size).textContent;
    save(name, zip.href, offered);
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
$("prepare-form").addEventListener("submit", (event) => {
  event.preventDefault();
  prepareTable();
});
$("prepare-form").addEventListener("input", optionsEdited);
setState("empty");
warmUp();

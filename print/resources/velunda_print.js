// The report page's script: it reads and stores the report settings through
// the print server, switches the thread palette and the realistic drawings,
// and pings the server so that it knows the page is still open. Values from
// the server only ever reach the page as text, never as markup.
"use strict";

const PING_INTERVAL_MS = 1000;
const SAVE_DELAY_MS = 400;
const RETRY_DELAY_MS = 1000;

function setStatus(text) {
  document.getElementById("status").textContent = text;
}

async function request(path, options) {
  const response = await fetch(path, options);
  if (!response.ok) {
    throw new Error(path + ": " + response.status + " " + (await response.text()));
  }
  return response;
}

function postJson(path, body) {
  return request(path, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body),
  });
}

// Settings not yet stored, by name, with their newest value. A value leaves
// only once the server took it: a request that fails (the browser busy with
// large drawings, say) is sent again, so that nothing typed is lost.
const unsaved = new Map();
let saving = Promise.resolve();
let retryTimer = null;

function saveSetting(field, value) {
  unsaved.set(field, value);
  return storeUnsaved();
}

function storeUnsaved() {
  saving = saving.then(async () => {
    for (const [field, value] of Array.from(unsaved)) {
      try {
        await postJson("settings/" + encodeURIComponent(field), { value: value });
      } catch (error) {
        setStatus(error.message);
        clearTimeout(retryTimer);
        retryTimer = setTimeout(storeUnsaved, RETRY_DELAY_MS);
        return;
      }
      if (unsaved.get(field) === value) unsaved.delete(field);
    }
    setStatus("");
  });
  return saving;
}

// When the page goes away with settings unsent, the browser still delivers
// them on its own.
function sendUnsavedOnLeaving() {
  unsaved.forEach((value, field) => {
    const body = new Blob([JSON.stringify({ value: value })], { type: "application/json" });
    navigator.sendBeacon("settings/" + encodeURIComponent(field), body);
  });
}

// ---------------------------------------------------------------- views
let realisticShown = false;

// The client and full-page views show the operator views' drawings: the
// page carries each drawing once and copies it when such a view is shown.
function fillCopies(section) {
  section.querySelectorAll("[data-copy-of]").forEach((figure) => {
    if (figure.querySelector("svg")) return;
    const source = document.querySelector('[data-drawing="' + figure.dataset.copyOf + '"]:not([data-copy-of]) svg');
    if (source) figure.prepend(source.cloneNode(true));
  });
}

function applyView(name, shown) {
  document.querySelectorAll('[data-view="' + name + '"]').forEach((section) => {
    if (shown) fillCopies(section);
    section.hidden = !shown;
  });
  applyRealistic(realisticShown);
}

function applyFooter(shown) {
  document.querySelectorAll(".page-footer").forEach((footer) => {
    footer.hidden = !shown;
  });
}

function applyPaperSize(size) {
  const paper = size === "letter" ? "letter" : "a4";
  document.body.classList.remove("paper-a4", "paper-letter");
  document.body.classList.add("paper-" + paper);
  let rule = document.getElementById("page-size-rule");
  if (!rule) {
    rule = document.createElement("style");
    rule.id = "page-size-rule";
    document.head.appendChild(rule);
  }
  rule.textContent = "@page { size: " + (paper === "letter" ? "letter" : "A4") + "; }";
}

// ---------------------------------------------------------------- drawings
function applyRealistic(realistic) {
  realisticShown = realistic;
  document.querySelectorAll("[data-drawing]").forEach((figure) => {
    // Copies not filled yet belong to hidden views.
    if (figure.dataset.copyOf && !figure.querySelector("svg")) return;
    const simple = figure.querySelector("svg");
    let image = figure.querySelector("img");
    if (realistic && !image) {
      image = document.createElement("img");
      image.alt = "";
      image.src = "realistic/" + figure.dataset.drawing;
      figure.appendChild(image);
    }
    if (simple) simple.style.display = realistic ? "none" : "";
    if (image) image.style.display = realistic ? "" : "none";
  });
}

// ---------------------------------------------------------------- settings
function applySetting(input, value) {
  if (input.type === "checkbox") {
    input.checked = value === true;
  } else if (typeof value === "string") {
    input.value = value;
  }
  settingChanged(input, false);
}

function settingChanged(input, store) {
  const name = input.dataset.setting;
  const value = input.type === "checkbox" ? input.checked : input.value;
  if (input.dataset.viewToggle) applyView(input.dataset.viewToggle, value);
  if (name === "show-footer") applyFooter(value);
  if (name === "paper-size") applyPaperSize(value);
  if (name === "realistic") applyRealistic(value);
  if (store) saveSetting(name, value);
}

function currentSettings() {
  const settings = {};
  document.querySelectorAll("[data-setting]").forEach((input) => {
    settings[input.dataset.setting] = input.type === "checkbox" ? input.checked : input.value;
  });
  return settings;
}

// Typed text is stored a moment after the last key, and at once when the
// page closes.
const pendingFields = new Map();

function fieldTimer(field) {
  return () => {
    const name = field.dataset.field;
    clearTimeout(pendingFields.get(name));
    unsaved.set(name, field.textContent);
    pendingFields.set(
      name,
      setTimeout(() => {
        pendingFields.delete(name);
        saveSetting(name, field.textContent);
      }, SAVE_DELAY_MS),
    );
  };
}

function storeTypedNow() {
  pendingFields.forEach((timer) => clearTimeout(timer));
  pendingFields.clear();
  return storeUnsaved();
}

async function loadSettings() {
  const settings = await (await request("settings")).json();
  document.querySelectorAll("[data-field]").forEach((field) => {
    const value = settings[field.dataset.field];
    if (typeof value === "string") field.textContent = value;
  });
  document.querySelectorAll("[data-setting]").forEach((input) => {
    if (input.dataset.setting in settings) applySetting(input, settings[input.dataset.setting]);
  });
}

// Fields with the same name (the headline on every page) show the same text.
function mirrorField(field) {
  document.querySelectorAll('[data-field="' + field.dataset.field + '"]').forEach((other) => {
    if (other !== field) other.textContent = field.textContent;
  });
}

// ---------------------------------------------------------------- threads
async function switchPalette(name) {
  if (!name) return;
  setStatus("…");
  await postJson("palette", { name: name });
  const threads = await (await request("threads")).json();
  threads.forEach((thread, index) => {
    const fill = (selector, text) =>
      document.querySelectorAll("[" + selector + '="' + index + '"]').forEach((element) => {
        element.textContent = text;
      });
    fill("data-thread-name", thread.name || "#" + thread.hex);
    fill("data-thread-manufacturer", thread.manufacturer);
    fill("data-thread-number", thread.number);
  });
  setStatus("");
}

// ---------------------------------------------------------------- buttons
async function printPage() {
  await request("printing/start");
  window.print();
  await request("printing/end");
}

async function closePage() {
  await storeTypedNow();
  clearInterval(window.velundaPing);
  const text = await (await request("shutdown", { method: "POST" })).text();
  document.body.replaceChildren();
  text.split("<br/>").forEach((line) => {
    const paragraph = document.createElement("p");
    paragraph.textContent = line;
    document.body.appendChild(paragraph);
  });
}

function saveDefaults() {
  postJson("defaults", { value: currentSettings() })
    .then(() => setStatus("✓"))
    .catch((error) => setStatus(error.message));
}

// ---------------------------------------------------------------- start
document.addEventListener("DOMContentLoaded", () => {
  document.querySelectorAll("[data-field]").forEach((field) => {
    const save = fieldTimer(field);
    field.addEventListener("input", () => {
      mirrorField(field);
      save();
    });
  });
  document.querySelectorAll("[data-setting]").forEach((input) => {
    input.addEventListener("change", () => settingChanged(input, true));
  });
  document.getElementById("palette-select").addEventListener("change", (event) => {
    switchPalette(event.target.value).catch((error) => setStatus(error.message));
  });
  document.getElementById("print-button").addEventListener("click", () => printPage());
  document.getElementById("close-button").addEventListener("click", () => closePage());
  document.getElementById("save-defaults-button").addEventListener("click", saveDefaults);

  window.addEventListener("pagehide", sendUnsavedOnLeaving);
  window.velundaPing = setInterval(() => fetch("ping").catch(() => {}), PING_INTERVAL_MS);
  loadSettings()
    .then(() => document.body.setAttribute("data-ready", "true"))
    .catch((error) => setStatus(error.message));
});

// A small page for driving the shell end to end: it shows which window it is and records
// what the bridge gives it, for the test driver to read.
const params = new URLSearchParams(location.search);
const view = params.get("reminder") === "1" ? "reminder" : "main";
const root = document.getElementById("root");
root.dataset.view = view;
root.textContent = view === "reminder" ? "Vantoli — un rappel" : "Vantoli";

window.__received = [];
window.__ready = (async () => {
  const internals = window.__VANTOLI_INTERNALS__;
  if (!internals) return false;
  for (const name of ["vantoli:changed", "vantoli:reminder", "host:ping"]) {
    const handler = internals.transformCallback((event) => window.__received.push(event));
    await internals.invoke("plugin:event|listen", {
      event: name,
      target: { kind: "Any" },
      handler,
    });
  }
  return true;
})();
document.documentElement.dataset.bridge = window.__VANTOLI_IN_SHELL__ === true ? "yes" : "no";

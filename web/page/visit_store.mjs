// The visit's transcript kept in the tab's session storage, so that a
// reload of the same tab shows the earlier runs again. Storage may be
// refused (a sandboxed frame, a full quota, a private mode): the page then
// works as it did, keeping nothing.
const kKey = 'calcomb.visit';

// { text, runs, keys } of an earlier load of this tab, or null: the
// transcript's text, the number of runs, and each run's keys (what a link
// to the session carries).
export function loadVisit() {
  try {
    const kept = JSON.parse(sessionStorage.getItem(kKey) ?? 'null');
    if (typeof kept?.text === 'string' && Number.isInteger(kept.runs) && kept.runs > 0) {
      const keys = Array.isArray(kept.keys) && kept.keys.every((run) => typeof run === 'string') ? kept.keys : [];
      return { text: kept.text, runs: kept.runs, keys };
    }
  } catch {
    // nothing kept, or nothing readable
  }
  return null;
}

export function saveVisit(text, runs, keys) {
  try {
    sessionStorage.setItem(kKey, JSON.stringify({ text, runs, keys }));
  } catch {
    // not kept
  }
}

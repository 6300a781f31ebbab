// The visit's transcript kept in the tab's session storage, so that a
// reload of the same tab shows the earlier runs again. Storage may be
// refused (a sandboxed frame, a full quota, a private mode): the page then
// works as it did, keeping nothing.
const kKey = 'calcomb.visit';

// { text, runs } of an earlier load of this tab, or null.
export function loadVisit() {
  try {
    const kept = JSON.parse(sessionStorage.getItem(kKey) ?? 'null');
    if (typeof kept?.text === 'string' && Number.isInteger(kept.runs) && kept.runs > 0) return kept;
  } catch {
    // nothing kept, or nothing readable
  }
  return null;
}

export function saveVisit(text, runs) {
  try {
    sessionStorage.setItem(kKey, JSON.stringify({ text, runs }));
  } catch {
    // not kept
  }
}

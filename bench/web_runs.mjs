// What the page's benchmarks share: a measure taken in each of a number of
// fresh tabs, each engine in turn, on the page served at url.
import { launchEngine } from '../tests/web/engines.mjs';

// Resolves to a map from each engine's name to what measure(engine)
// returned after each load of the page. With several urls (two builds of the
// page side by side), each load goes through them in turn, so that a busy
// machine weighs on each alike; the map then holds an array of results for
// each url.
export async function measureLoads(engines, urls, loads, measure) {
  const results = new Map();
  for (const name of engines) {
    const engine = await launchEngine(name, { width: 1000, height: 780 });
    const times = [].concat(urls).map(() => []);
    try {
      for (let i = 0; i < Number(loads); ++i) {
        for (const [at, url] of [].concat(urls).entries()) {
          await engine.newTab();
          await engine.goto(url);
          times[at].push(await measure(engine));
        }
      }
    } finally {
      await engine.close();
    }
    results.set(name, Array.isArray(urls) ? times : times[0]);
  }
  return results;
}

// The median of the values that are there.
export function median(values) {
  const sorted = values.filter((value) => value !== undefined).sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

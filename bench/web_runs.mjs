// What the page's benchmarks share: a measure taken in each of a number of
// fresh tabs, each engine in turn, on the page served at url.
import { launchEngine } from '../tests/web/engines.mjs';

// Resolves to a map from each engine's name to what measure(engine)
// returned after each load of the page.
export async function measureLoads(engines, url, loads, measure) {
  const results = new Map();
  for (const name of engines) {
    const engine = await launchEngine(name, { width: 1000, height: 780 });
    const times = [];
    try {
      for (let i = 0; i < Number(loads); ++i) {
        await engine.newTab();
        await engine.goto(url);
        times.push(await measure(engine));
      }
    } finally {
      await engine.close();
    }
    results.set(name, times);
  }
  return results;
}

// The median of the values that are there.
export function median(values) {
  const sorted = values.filter((value) => value !== undefined).sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// Axis ticks at round numbers: steps of 1, 2 or 5 times a power of ten, from
// zero to the first tick at or above the largest value.

/** The round step that divides 0..max into about `wanted` parts (whole numbers only). */
export function roundStep(max: number, wanted = 4): number {
  if (max <= 0) return 1;
  const rough = max / wanted;
  const power = 10 ** Math.floor(Math.log10(rough));
  const step = [1, 2, 5, 10].map((factor) => factor * power).find((candidate) => candidate >= rough) ?? 10 * power;
  return Math.max(1, step);
}

/** Ticks from 0 up to the first multiple of the step that reaches max. */
export function roundTicks(max: number, wanted = 4): number[] {
  const step = roundStep(max, wanted);
  const top = Math.max(step, Math.ceil(max / step) * step);
  const ticks = [];
  for (let value = 0; value <= top; value += step) ticks.push(value);
  return ticks;
}

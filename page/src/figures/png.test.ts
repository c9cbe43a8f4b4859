import { describe, expect, it } from 'vitest';
import { dataAddressBytes, svgDataAddress } from './png';

describe('figure images', () => {
  it('encodes the markup so that "#" and "<" survive the data address', () => {
    const markup = '<svg><rect fill="#14161a"/><text>R&D ≥ 50%</text></svg>';
    const address = svgDataAddress(markup);
    expect(address.startsWith('data:image/svg+xml;charset=utf-8,%3Csvg')).toBe(true);
    expect(decodeURIComponent(address.slice(address.indexOf(',') + 1))).toBe(markup);
  });

  it('decodes the Base64 part of a PNG data address to bytes', () => {
    expect(dataAddressBytes('data:image/png;base64,iVBORw0KGgo=')).toEqual([137, 80, 78, 71, 13, 10, 26, 10]);
  });
});

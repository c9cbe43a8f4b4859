// Turning a drawn figure into PNG bytes: the figure's markup is loaded as an
// image, painted on a white canvas three times its size and encoded.

/** Saved figures are drawn at three times their size on screen, sharp enough for print. */
export const PNG_SCALE = 3;

export function svgDataAddress(markup: string): string {
  return `data:image/svg+xml;charset=utf-8,${encodeURIComponent(markup)}`;
}

/** The bytes behind the Base64 part of a data address. */
export function dataAddressBytes(address: string): number[] {
  const binary = atob(address.slice(address.indexOf(',') + 1));
  const bytes = new Array<number>(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

function figureSize(figure: SVGSVGElement): { width: number; height: number } {
  return { width: Number(figure.getAttribute('width')), height: Number(figure.getAttribute('height')) };
}

function loadImage(address: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error('The figure could not be drawn as an image.'));
    image.src = address;
  });
}

/** The figure as a PNG data address, drawn at PNG_SCALE on white. */
export async function figurePngAddress(figure: SVGSVGElement): Promise<string> {
  const { width, height } = figureSize(figure);
  const image = await loadImage(svgDataAddress(new XMLSerializer().serializeToString(figure)));
  const canvas = document.createElement('canvas');
  canvas.width = width * PNG_SCALE;
  canvas.height = height * PNG_SCALE;
  const context = canvas.getContext('2d');
  if (!context) throw new Error('The figure could not be drawn as an image.');
  context.fillStyle = '#ffffff';
  context.fillRect(0, 0, canvas.width, canvas.height);
  context.drawImage(image, 0, 0, canvas.width, canvas.height);
  return canvas.toDataURL('image/png');
}

/** The figure as PNG bytes, ready for write_binary_file. */
export async function figurePngBytes(figure: SVGSVGElement): Promise<number[]> {
  return dataAddressBytes(await figurePngAddress(figure));
}

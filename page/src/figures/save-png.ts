// Saves a drawn figure as a PNG file three times its drawn size, on white,
// through the save dialog and the core's binary file writer.

import { call, saveDialog } from '../client';

const SCALE = 3;

/** Asks where to save and writes the file; false when the user cancelled. Rejects when rendering or writing fails. */
export async function saveFigureAsPng(svg: SVGSVGElement, proposedName: string): Promise<boolean> {
  const path = await saveDialog({ defaultPath: proposedName, filters: [{ name: 'PNG image', extensions: ['png'] }] });
  if (path === null) return false;
  const bytes = await renderPng(svg);
  await call('write_binary_file', { path, bytes: Array.from(bytes) });
  return true;
}

async function renderPng(svg: SVGSVGElement): Promise<Uint8Array> {
  const width = svg.width.baseVal.value;
  const height = svg.height.baseVal.value;
  const markup = new XMLSerializer().serializeToString(svg);
  const image = new Image();
  image.src = `data:image/svg+xml;charset=utf-8,${encodeURIComponent(markup)}`;
  await image.decode();

  const canvas = document.createElement('canvas');
  canvas.width = width * SCALE;
  canvas.height = height * SCALE;
  const context = canvas.getContext('2d');
  if (!context) throw new Error('The figure could not be drawn for saving.');
  context.fillStyle = '#ffffff';
  context.fillRect(0, 0, canvas.width, canvas.height);
  context.drawImage(image, 0, 0, canvas.width, canvas.height);

  const base64 = canvas.toDataURL('image/png').split(',')[1] ?? '';
  const binary = atob(base64);
  const bytes = new Uint8Array(binary.length);
  for (let index = 0; index < binary.length; index += 1) bytes[index] = binary.charCodeAt(index);
  return bytes;
}

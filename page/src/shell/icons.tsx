// Line icons on a 24 × 24 grid, drawn in the current text colour. Each is a
// function so that every use gets elements of its own.

import type { JSX } from 'preact';

const PATHS = {
  overview: () => (
    <>
      <rect x="4" y="4" width="6.5" height="6.5" rx="1.2" />
      <rect x="13.5" y="4" width="6.5" height="6.5" rx="1.2" />
      <rect x="4" y="13.5" width="6.5" height="6.5" rx="1.2" />
      <rect x="13.5" y="13.5" width="6.5" height="6.5" rx="1.2" />
    </>
  ),
  dataset: () => (
    <>
      <rect x="3.5" y="5" width="17" height="14" rx="1.6" />
      <path d="M3.5 9.7h17M3.5 14.3h17M9.5 9.7V19" />
    </>
  ),
  journals: () => (
    <>
      <path d="M5 5.5A2 2 0 0 1 7 3.5h12v14H7a2 2 0 0 0-2 2z" />
      <path d="M5 19.5a2 2 0 0 0 2 2h12v-4" />
    </>
  ),
  export: () => <path d="M12 4v11M7.5 10.5 12 15l4.5-4.5M5 20h14" />,
  search: () => (
    <>
      <circle cx="10.5" cy="10.5" r="6" />
      <path d="m15 15 5 5" />
    </>
  ),
  plus: () => <path d="M12 5v14M5 12h14" />,
  settings: () => (
    <>
      <circle cx="12" cy="12" r="3" />
      <path d="M12 3.5v2.2M12 18.3v2.2M3.5 12h2.2M18.3 12h2.2M6 6l1.6 1.6M16.4 16.4 18 18M6 18l1.6-1.6M16.4 7.6 18 6" />
      <circle cx="12" cy="12" r="6.3" />
    </>
  ),
  chevron: () => <path d="m9.5 6 6 6-6 6" />,
  upload: () => <path d="M12 15V4M7.5 8.5 12 4l4.5 4.5M5 20h14" />,
  close: () => <path d="M6.5 6.5l11 11M17.5 6.5l-11 11" />,
  check: () => <path d="m5 12.5 4.5 4.5L19 7.5" />,
} satisfies Record<string, () => JSX.Element>;

export type IconName = keyof typeof PATHS;

export function Icon({ name, size = 18 }: { name: IconName; size?: number }) {
  return (
    <svg
      class="icon"
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      stroke-width="1.7"
      stroke-linecap="round"
      stroke-linejoin="round"
      aria-hidden="true"
      focusable="false"
    >
      {PATHS[name]()}
    </svg>
  );
}
